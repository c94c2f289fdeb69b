/*
 * Carries a file between the SCRIPTS table and the XML exchanged with the server. On the way out
 * readAll runs a select, fromQuery copies each row into plain values, and fillFileElement writes
 * them as attributes. On the way back ScriptFileAnswer takes a FILE element apart, and its numbers
 * are read on demand with a fallback.
 */
#include "scripts/ScriptRow.h"

#include "exchange/XmlElement.h"
#include "platform/db/FbQuery.h"
#include "scripts/ScriptKinds.h"

#include <QXmlStreamReader>

ScriptRow ScriptRow::fromQuery(const FbQuery &q)
{
    ScriptRow r;
    r.id = q.value(QStringLiteral("ID")).toLongLong();
    r.name = q.value(QStringLiteral("NAME")).toString();
    r.path = q.value(QStringLiteral("PATH")).toString();
    r.tlevel = q.value(QStringLiteral("TLEVEL")).toInt();
    r.kind = q.value(QStringLiteral("KIND")).toInt();
    r.wasChange = q.value(QStringLiteral("WAS_CHANGE")).toInt();
    r.content = q.value(QStringLiteral("CONTENT")).toString();
    r.paramInfo = q.value(QStringLiteral("PARAM_INFO")).toString();
    r.unitInfo = q.value(QStringLiteral("UNIT_INFO")).toString();
    r.tableInfo = q.value(QStringLiteral("TABLE_INFO")).toString();
    r.original = q.value(QStringLiteral("ORIGINAL")).toString();
    r.includes = q.value(QStringLiteral("INCLUDES")).toString();
    // NULL counts as cache on, like the struct's default; a plain toInt() would turn it into 0.
    const QVariant cacheOn = q.value(QStringLiteral("CACHE_ON"));
    r.cacheOn = cacheOn.isNull() ? 1 : cacheOn.toInt();
    r.cacheTime = q.value(QStringLiteral("CACHE_TIME")).toInt();
    r.unicodeOn = q.value(QStringLiteral("UNICODE_ON")).toInt() == 1;
    return r;
}

// Runs the query itself, so its parameters must be set before. A failed select and one without
// rows both give an empty list.
QList<ScriptRow> ScriptRow::readAll(FbQuery &q)
{
    QList<ScriptRow> rows;
    if (!q.exec())
        return rows;
    while (!q.eof()) {
        rows << fromQuery(q);
        q.next();
    }
    q.close();
    return rows;
}

void ScriptRow::fillFileElement(XmlElement *file, bool encode) const
{
    file->setAttribute(QStringLiteral("path"), path);
    file->setAttribute(QStringLiteral("content"), content);
    if (unicodeOn)
        file->setAttribute(QStringLiteral("unicode"), QStringLiteral("true"));
    if (encode)
        file->setAttribute(QStringLiteral("original"), original);
    file->setAttribute(QStringLiteral("table_info"), tableInfo);
    file->setAttribute(QStringLiteral("includes"), includes);
    file->setAttribute(QStringLiteral("cache_on"), QString::number(cacheOn));
    file->setAttribute(QStringLiteral("cache_time"), QString::number(cacheTime));
    if (tlevel > 1 && kind == ScriptKinds::Module) {
        file->setAttribute(QStringLiteral("unit_info"), unitInfo);
        file->setAttribute(QStringLiteral("param_info"), paramInfo);
    } else if (tlevel > 1 && kind == ScriptKinds::PhpScript) {
        // A script sends its parameter description as an empty attribute rather than leaving it
        // out; at level 1 neither kind sets the two attributes.
        file->setAttribute(QStringLiteral("unit_info"), unitInfo);
        file->setAttribute(QStringLiteral("param_info"), QString());
    }
}

bool ScriptRow::holdsLockKey(const QString &lockKey) const
{
    // Every text contains the empty string, so without the first test an empty key would match
    // every row.
    return !lockKey.isEmpty() && content.contains(lockKey);
}

bool ScriptFileAnswer::parse(const QString &xml, ScriptFileAnswer *answer)
{
    answer->text.clear();
    answer->attributes.clear();
    QXmlStreamReader r(xml);
    bool found = false;
    // Reads on to the end after the first FILE element, so that a document cut off later still
    // counts as an error; further FILE elements are ignored.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || found || r.name() != QLatin1String("FILE"))
            continue;
        found = true;
        // The attributes are copied first because readElementText moves the reader on to the
        // closing tag. Text inside child elements is taken in instead of raising an error.
        for (const QXmlStreamAttribute &a : r.attributes())
            answer->attributes.insert(a.name().toString(), a.value().toString());
        answer->text = r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // After an error further on, the text and attributes may already be filled, so only the return
    // value tells whether they count.
    return found && !r.hasError();
}

// "12" gives 12; a missing attribute, an empty one or "x" gives the fallback.
int ScriptFileAnswer::number(const QString &name, int fallback) const
{
    bool ok = false;
    const int n = attributes.value(name).trimmed().toInt(&ok);
    return ok ? n : fallback;
}
