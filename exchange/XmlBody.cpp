/*
 * Builds the XML document of a request from rows of the local database and encodes it for sending.
 * BeginXml makes the root, AddCommand and AddTableRows append COMMAND elements below it, and
 * EndXml turns the tree into bytes and drops it. Both adding methods start a document themselves
 * when there is none. Failures leave a message key and argument, which stay until the next failure
 * or BeginXml.
 */
#include "XmlBody.h"

#include "TableAnswer.h"
#include "WireValues.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/os/TextCodec.h"

#include "Version.h"

XmlBody::XmlBody(FbDatabase *database) : m_database(database)
{
}

XmlBody::~XmlBody() = default;

QString XmlBody::versionText()
{
    return QStringLiteral("Korvan Shop v%1.%2.%3.%4")
        .arg(kshop_version::major)
        .arg(kshop_version::minor)
        .arg(kshop_version::release)
        .arg(kshop_version::build);
}

// Returns false so that a caller can record the message and leave in one statement.
bool XmlBody::fail(const QString &key, const QString &arg)
{
    m_messageKey = key;
    m_messageArg = arg;
    return false;
}

// Replaces a document still being built, so element pointers taken from the old one no longer
// hold.
XmlElement *XmlBody::BeginXml()
{
    m_root = std::make_unique<XmlElement>(QStringLiteral("DIRERADORA"));
    m_root->setAttribute(QStringLiteral("Version"), versionText());
    m_messageKey.clear();
    m_messageArg.clear();
    return m_root.get();
}

XmlElement *XmlBody::AddCommand(const QString &name, const QString &serverTable)
{
    if (!m_root)
        BeginXml();
    XmlElement *c = m_root->appendChild(QStringLiteral("COMMAND"));
    c->setAttribute(QStringLiteral("Name"), name);
    c->setAttribute(QStringLiteral("TableName"), serverTable);
    return c;
}

void XmlBody::addRowAttributes(XmlElement *row, const QStringList &columns, const QList<QVariant> &values, bool update)
{
    for (int i = 0; i < columns.size(); ++i) {
        // Column names go out in lower case, so a NULL in column NAME becomes nulledname="1" in an
        // update.
        const QString name = columns.at(i).toLower();
        const QVariant &v = values.at(i);
        if (v.isNull() || !v.isValid()) {
            if (update)
                row->setAttribute(QStringLiteral("nulled") + name, QStringLiteral("1"));
            continue;
        }
        row->setAttribute(name, WireValues::fieldText(v));
    }
}

bool XmlBody::AddTableRows(const QString &command, const QString &localTable, const QString &serverTable, int from,
                           int to)
{
    // Returning before BeginXml means that an empty slice does not create a document either.
    if (to == 0)
        return true;
    if (!m_root)
        BeginXml();
    // The table name is pasted into the SQL text below, so it has to be checked against the schema
    // first.
    if (!TableAnswer::isLocalTable(m_database, localTable))
        return fail(QStringLiteral("UnknownTable"), localTable);
    // From 200 to 300 gives FIRST 100 SKIP 200, the rows 200 to 299 counted from 0. The progress
    // call gets this slice size, even if the table ends earlier.
    const int count = qMax(0, to - from);
    if (progress)
        progress(4, count);
    FbQuery q(m_database);
    q.setObjectName(QStringLiteral("QSelect"));
    q.setTransaction(m_database->defaultTransaction());
    q.setSql(
        QStringLiteral("SELECT FIRST %1 SKIP %2 * FROM %3 ORDER BY id").arg(count).arg(qMax(0, from)).arg(localTable));
    if (!q.exec())
        return fail(QStringLiteral("SqlError"), localTable);
    // The element is added row by row only once the rows could be read.
    XmlElement *c = m_root->appendChild(QStringLiteral("COMMAND"));
    // TableName is set before Name here, the other way round than in AddCommand; the text keeps
    // that order.
    c->setAttribute(QStringLiteral("TableName"), serverTable);
    c->setAttribute(QStringLiteral("Name"), command);
    // The comparison is case-sensitive: another spelling of "Update" leaves NULLs out without a
    // mark.
    const bool update = command == QLatin1String("Update");
    QStringList columns;
    for (int i = 0; i < q.fieldCount(); ++i)
        columns << q.fieldName(i);
    for (; !q.eof(); q.next()) {
        QList<QVariant> values;
        for (int i = 0; i < columns.size(); ++i)
            values << q.value(i);
        addRowAttributes(c->appendChild(QStringLiteral("ROW")), columns, values, update);
        if (progress)
            progress(7, 0);
    }
    q.close();
    return true;
}

bool XmlBody::EndXml(const QByteArray &codePage, QByteArray *text)
{
    text->clear();
    const QString xml = m_root ? m_root->toString() : QString();
    // The tree is released before the code page is looked at, so after a failure the document must
    // be built again.
    m_root.reset();
    const TextCodec codec(codePage);
    if (!codec.isValid())
        return fail(QStringLiteral("UnknownCodePage"), QString::fromLatin1(codePage));
    QString bad;
    if (!codec.encode(xml, text, &bad))
        return fail(QStringLiteral("CodePageChar"), bad);
    return true;
}
