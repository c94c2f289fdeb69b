/*
 * Turns row counts into an ordered list of clear and insert steps, and numbers the resulting
 * documents for the server.
 */
#include "UploadPlan.h"

#include <QtGlobal>

QList<UploadDocument> PlanUploadDocuments(const QList<int> &rowCounts, int perDocument)
{
    const int room = qMax(1, perDocument);
    QList<UploadDocument> documents;
    int table = 0;
    int sent = 0;
    while (table < rowCounts.size()) {
        UploadDocument doc;
        int left = room;
        // With counts 3, 0, 4 and room for 5, the first document takes table 0 whole, clears table
        // 1 and inserts rows 0 to 2 of table 2; the second inserts its rows 2 to 4.
        while (left > 0 && table < rowCounts.size()) {
            const int rows = qMax(0, rowCounts.at(table));
            if (sent == 0)
                doc.append({UploadStep::Clear, table, 0, 0});
            const int take = qMin(left, rows - sent);
            if (take > 0)
                doc.append({UploadStep::Insert, table, sent, sent + take});
            sent += take;
            left -= take;
            if (sent >= rows) {
                ++table;
                sent = 0;
            }
        }
        documents.append(doc);
    }
    return documents;
}

QString UploadPartOptions(int index, int count)
{
    if (count < 2)
        return QString();
    return QStringLiteral("&upload_part=%1&upload_parts=%2").arg(index + 1).arg(count);
}
