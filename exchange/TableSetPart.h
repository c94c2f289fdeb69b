#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class XmlScanner;

// One part of a table-set download (the answer of GET_TABLES), read as a stream in one pass: a root with
// UserID and its SYSTEM child (TotalRows, HappyEnd, CommandOptions) holding GENERATORS, TABLE_FILES and
// TABLES. Each piece is handed on as it is read, so no document of a large part is ever built.
class TableSetPart
{
public:
    // Called in document order; a false return stops the reading.
    std::function<bool()> onSystem; // the fields below are read
    std::function<bool(const QString &table, const QString &value)> onGenerator;
    std::function<bool(const QStringList &tables)> onTableFiles;
    // With the stream on the TABLE start element; it must consume the element.
    std::function<bool(XmlScanner &xml)> onTable;

    // False when a handler stopped it or the text is not well-formed (then xmlError() is true).
    bool read(const QString &text);
    // The same from a scanner at the document's start (one fed as the answer comes, say).
    bool read(XmlScanner &xml);
    bool xmlError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    int userId = 0;
    qint64 totalRows = 0;
    bool happyEnd = false;
    QString commandOptions;

private:
    QString m_error;
};
