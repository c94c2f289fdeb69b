/*
 * Parses a query answer in one forward pass: first the fields, then the rows, whose cells are
 * converted by the type of the field at the same position. Reader wraps the XML stream and
 * remembers the first reason for failure. Each return of read() goes through done(), which empties
 * the packet and passes the reason on when something was wrong, so the caller gets either a
 * complete packet or an empty one.
 */
#include "scripts/sql/QueryPacket.h"

#include <QSet>
#include <QXmlStreamReader>

namespace {

struct Reader
{
    explicit Reader(const QString &text) : xml(text) {}
    QXmlStreamReader xml;
    QString error;

    // The first reason wins, so a caller may add a general one after a failed nextChild() without
    // hiding the precise cause. Returning false lets callers pass the result straight on.
    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    // The next start element (only blanks in between), or the end of the one being read.
    bool nextChild(bool *end)
    {
        // The return value tells success from failure, while *end tells a closing tag from a
        // child. A loop on nextChild(&end) && !end stops for both, so error must be checked after
        // it.
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                *end = false;
                return true;
            case QXmlStreamReader::EndElement:
                *end = true;
                return true;
            case QXmlStreamReader::Characters:
                if (!xml.isWhitespace())
                    return fail(QStringLiteral("text outside a cell"));
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            // A DTD or an unresolved entity reference, among others, ends here and refuses the
            // answer.
            default:
                return fail(QStringLiteral("unexpected content"));
            }
        }
        return fail(xml.hasError() ? xml.errorString() : QStringLiteral("the answer ends early"));
    }

    bool expect(const char *name)
    {
        bool end = false;
        if (!nextChild(&end))
            return false;
        if (end || xml.name() != QLatin1String(name))
            return fail(QStringLiteral("%1 expected").arg(QLatin1String(name)));
        return true;
    }
};

QMetaType::Type typeOf(QStringView type)
{
    if (type == QLatin1String("integer"))
        return QMetaType::LongLong;
    if (type == QLatin1String("float"))
        return QMetaType::Double;
    if (type == QLatin1String("text") || type == QLatin1String("blob"))
        return QMetaType::QString;
    return QMetaType::UnknownType;
}

// The whole text has to convert: "12" fits an integer field, while "12.5", an empty text or a
// number beyond 64 bits fails. Text and blob cells are taken unchanged.
bool cellValue(const QString &text, QMetaType::Type type, QVariant *value)
{
    bool ok = true;
    switch (type) {
    case QMetaType::LongLong:
        *value = text.toLongLong(&ok);
        return ok;
    case QMetaType::Double:
        *value = text.toDouble(&ok);
        return ok;
    default:
        *value = text;
        return true;
    }
}

} // namespace

bool QueryPacket::read(const QString &xml, QueryPacket *packet, QString *error)
{
    packet->fields.clear();
    packet->titles.clear();
    packet->rows.clear();
    Reader r(xml);
    bool end = false;
    const auto done = [&](bool ok) {
        if (!ok) {
            // Fields and rows read before the fault are dropped, so a partial result cannot be
            // shown as a full one.
            packet->fields.clear();
            packet->titles.clear();
            packet->rows.clear();
            if (error)
                *error = r.error;
        }
        return ok;
    };
    if (!r.expect("DIRERADORA") || !r.expect("FIELDS"))
        return done(false);
    QSet<QString> used;
    while (r.nextChild(&end) && !end) {
        if (r.xml.name() != QLatin1String("FIELD"))
            return done(r.fail(QStringLiteral("FIELD expected")));
        const QXmlStreamAttributes a = r.xml.attributes();
        const QMetaType::Type type = typeOf(a.value(QLatin1String("type")));
        bool ok = false;
        const int size = a.value(QLatin1String("size")).toInt(&ok);
        // A missing size fails toInt() and is refused, although "0" is fine. The name attribute
        // must be present but may be empty; such a column gets a generated name.
        if (!a.hasAttribute(QLatin1String("name")) || type == QMetaType::UnknownType || !ok || size < 0)
            return done(r.fail(QStringLiteral("a field without its name, type or size")));
        if (packet->fields.size() >= size_t(MaxFields))
            return done(r.fail(QStringLiteral("more than %1 fields").arg(MaxFields)));
        const QString title = a.value(QLatin1String("name")).toString();
        // Titles "ID", "id" and "" become the names "ID", "id_2" and "COLUMN3". Upper-case copies
        // are compared, so names differing only in case count as duplicates, and the number rises
        // until a free name is found.
        QString name = title.isEmpty() ? QStringLiteral("COLUMN%1").arg(packet->fields.size() + 1) : title;
        for (int n = 2; used.contains(name.toUpper()); ++n)
            name = (title.isEmpty() ? QStringLiteral("COLUMN") : title + QLatin1Char('_')) + QString::number(n);
        used.insert(name.toUpper());
        FbFieldInfo f;
        f.name = name;
        f.metaType = type;
        f.length = size;
        packet->fields.push_back(f);
        // Titles keep the original text, even if empty or repeated, and stay parallel to fields by
        // index.
        packet->titles << title;
        // Moves to the end of this FIELD. Without it nextChild() would meet that closing tag and
        // take it for the end of FIELDS.
        r.xml.skipCurrentElement();
    }
    if (!r.error.isEmpty())
        return done(false);
    if (packet->fields.empty())
        return done(r.fail(QStringLiteral("no fields")));
    if (!r.expect("ROWS"))
        return done(false);
    const int width = int(packet->fields.size());
    while (r.nextChild(&end) && !end) {
        if (r.xml.name() != QLatin1String("ROW"))
            return done(r.fail(QStringLiteral("ROW expected")));
        // Tested before the row is read, so exactly MaxRows rows pass and the next one refuses the
        // answer.
        if (packet->rows.size() >= size_t(MaxRows))
            return done(r.fail(QStringLiteral("more than %1 rows").arg(MaxRows)));
        QVector<QVariant> values;
        values.reserve(width);
        // Shares end with the outer loop. It is true once the row closes, but the outer
        // nextChild() sets it again before testing it.
        while (r.nextChild(&end) && !end) {
            // Must come before the field lookup below, as it keeps the index within fields.
            if (values.size() >= width)
                return done(r.fail(QStringLiteral("a row wider than the fields")));
            const QMetaType::Type type = packet->fields[size_t(values.size())].metaType;
            if (r.xml.name() == QLatin1String("N")) {
                // An invalid QVariant stands for NULL, which keeps it distinct from an empty V
                // element in a text column, stored as an empty string.
                values << QVariant();
                r.xml.skipCurrentElement();
                continue;
            }
            if (r.xml.name() != QLatin1String("V"))
                return done(r.fail(QStringLiteral("a cell expected")));
            // Leaves the reader on the closing V tag, ready for the next cell. An element nested
            // in the cell raises an error.
            const QString text = r.xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            QVariant v;
            if (r.xml.hasError() || !cellValue(text, type, &v))
                return done(r.fail(QStringLiteral("a cell that is not of its field's type: %1").arg(text.left(40))));
            values << v;
        }
        if (!r.error.isEmpty())
            return done(false);
        if (values.size() != width)
            return done(r.fail(QStringLiteral("a row narrower than the fields")));
        packet->rows.push_back(std::move(values));
    }
    if (!r.error.isEmpty())
        return done(false);
    // ROWS has ended: the root must end now, and nothing may follow it.
    if (!r.nextChild(&end) || !end)
        return done(r.fail(QStringLiteral("more after the rows")));
    // Reads to the very end, because a fault after the root's closing tag would otherwise go
    // unnoticed. Comments and blanks there are accepted.
    while (!r.xml.atEnd()) {
        if (r.xml.readNext() == QXmlStreamReader::StartElement)
            return done(r.fail(QStringLiteral("more after the packet")));
    }
    if (r.xml.hasError())
        return done(r.fail(r.xml.errorString()));
    return done(true);
}
