#pragma once

#include <QList>
#include <QString>

// One command of a table-set upload document: "Clear" of a table, or "Insert" of its rows from..to-1.
struct UploadStep
{
    enum Kind { Clear, Insert };
    Kind kind = Clear;
    int table = 0;
    int from = 0;
    int to = 0;

    bool operator==(const UploadStep &) const = default;
};
using UploadDocument = QList<UploadStep>;

// Splits the rows of a set's tables, in order, into documents of at most perDocument rows (below 1 counts
// as 1). Each table is cleared once, just before its first rows; a table larger than the room left goes on
// in the next document without a second Clear, and an empty table gets its Clear alone.
QList<UploadDocument> PlanUploadDocuments(const QList<int> &rowCounts, int perDocument);

// The command options that place document index (from 0) of count in its upload, so that the server applies
// the documents together when the last one arrives; nothing for an upload of one document.
QString UploadPartOptions(int index, int count);
