/*
 * Walks the answer forward once with nested loops, one for each level of the document, and hands
 * generators, file tables and table rows to the handlers as the scanner reaches them. The handlers
 * must therefore be set before reading starts. They share the one scanner, and a false from one of
 * them ends all the loops through a single flag.
 */
#include "TableSetPart.h"

#include "XmlScanner.h"

bool TableSetPart::read(const QString &text)
{
    XmlScanner xml(text);
    return read(xml);
}

bool TableSetPart::read(XmlScanner &xml)
{
    // Clears what an earlier read left, so a part without SYSTEM reports no rows and no happy end.
    m_error.clear();
    userId = 0;
    totalRows = 0;
    happyEnd = false;
    commandOptions.clear();
    bool stopped = false;
    // Only the first of each piece counts, as a document's first child of that name would.
    bool systemSeen = false;
    if (xml.readNextStartElement()) {
        // Taken from the root, so it is known even when SYSTEM is absent; a missing or non-numeric
        // id gives 0.
        userId = xml.attribute(u"UserID").toInt();
        while (!stopped && xml.readNextStartElement()) {
            if (xml.name() != u"SYSTEM" || systemSeen) {
                xml.skipCurrentElement();
                continue;
            }
            systemSeen = true;
            totalRows = xml.attribute(u"TotalRows").toLongLong();
            // The match is exact: "true" or "1" counts as not finished.
            happyEnd = xml.attribute(u"HappyEnd") == QLatin1String("True");
            commandOptions = xml.attribute(u"CommandOptions").toString();
            if (onSystem && !onSystem()) {
                stopped = true;
                break;
            }
            bool generatorsSeen = false;
            bool filesSeen = false;
            bool tablesSeen = false;
            while (!stopped && xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("GENERATORS") && !generatorsSeen) {
                    generatorsSeen = true;
                    while (!stopped && xml.readNextStartElement()) {
                        // Without a handler this stays false and the generator is passed over.
                        stopped = onGenerator &&
                                  !onGenerator(xml.attribute(u"Table").toString(), xml.attribute(u"Value").toString());
                        xml.skipCurrentElement();
                    }
                } else if (xml.name() == QLatin1String("TABLE_FILES") && !filesSeen) {
                    filesSeen = true;
                    QStringList tables;
                    while (xml.readNextStartElement()) {
                        tables << xml.attribute(u"Table").toString();
                        xml.skipCurrentElement();
                    }
                    // The names go out as one list after the element's end, and a list cut short
                    // by a parse error is withheld.
                    stopped = !xml.hasError() && onTableFiles && !onTableFiles(tables);
                } else if (xml.name() == QLatin1String("TABLES") && !tablesSeen) {
                    tablesSeen = true;
                    while (!stopped && xml.readNextStartElement()) {
                        // A handler that left the element half read would make the next step take
                        // its rows for tables.
                        if (onTable)
                            stopped = !onTable(xml);
                        else
                            xml.skipCurrentElement();
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    // m_error is still empty here, so xmlError() stays false and the reason must come from the
    // handler.
    if (stopped)
        return false;
    // Whatever follows must be well-formed too.
    xml.readToEnd();
    if (xml.hasError()) {
        m_error = xml.errorString();
        return false;
    }
    return true;
}
