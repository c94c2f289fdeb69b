/*
 * Turns a console profile into XML and back with Qt's stream reader and writer. Both directions
 * rely on one slot layout: the first Tabs queries belong to ServerSQL and the next Tabs to
 * LocalSQL, so load() and save() must change together. Each variable list travels as a single
 * attribute, joined with CRLF on saving and split by linesOf() on loading.
 */
#include "scripts/sql/ConsoleProfile.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Accepts CRLF and LF and drops empty lines at the end only: "a=1\r\n\r\nb=2\r\n" gives "a=1", ""
// and "b=2". Empty text gives an empty list, not one blank line.
QStringList linesOf(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

bool ConsoleProfile::load(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader r(&f);
    if (!r.readNextStartElement() || r.name() != QLatin1String("Profile"))
        return false;
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        if (name == QLatin1String("VarsSQL") || name == QLatin1String("LocalVarsSQL")) {
            const QStringList lines = linesOf(r.attributes().value(QLatin1String("Set")).toString());
            (name == QLatin1String("VarsSQL") ? serverVars : localVars) = lines;
            r.skipCurrentElement();
        } else if (name == QLatin1String("ServerSQL") || name == QLatin1String("LocalSQL")) {
            // LocalSQL starts at slot 10 and stops before 20. Surplus SQL elements are passed
            // over, and with fewer than ten the remaining slots keep their text. queries must
            // already hold Slots entries, because indexing does not grow the list.
            int slot = name == QLatin1String("ServerSQL") ? 0 : Tabs;
            const int last = slot + Tabs;
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("SQL") && slot < last)
                    queries[slot++] = r.attributes().value(QLatin1String("Command")).toString();
                // Needed after a stored SQL element too: it moves to that element's end, so the
                // next call finds its sibling.
                r.skipCurrentElement();
            }
        } else {
            r.skipCurrentElement();
        }
    }
    return !r.hasError();
}

bool ConsoleProfile::save(const QString &file) const
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Profile"));
    w.writeEmptyElement(QStringLiteral("VarsSQL"));
    w.writeAttribute(QStringLiteral("Set"), serverVars.join(QLatin1String("\r\n")));
    w.writeEmptyElement(QStringLiteral("LocalVarsSQL"));
    w.writeAttribute(QStringLiteral("Set"), localVars.join(QLatin1String("\r\n")));
    for (const auto &[element, first] : {std::pair{QStringLiteral("ServerSQL"), 0}, std::pair{QStringLiteral("LocalSQL"), int(Tabs)}}) {
        w.writeStartElement(element);
        for (int i = first; i < first + Tabs; ++i) {
            w.writeEmptyElement(QStringLiteral("SQL"));
            // value() gives an empty string past the end of a short list, so ten elements are
            // still written and later texts keep their slots.
            w.writeAttribute(QStringLiteral("Command"), queries.value(i));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // commit() is what replaces the target file. After a writer error it is not reached, and
    // QSaveFile discards the temporary file.
    return !w.hasError() && f.commit();
}
