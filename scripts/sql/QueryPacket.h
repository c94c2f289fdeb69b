#pragma once

#include "platform/db/FbStatement.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <vector>

// The rows a query of the server console answers with, as the server sends them (server/README.md, "Site
// scripts"):
//
//     <DIRERADORA>
//       <FIELDS><FIELD name="id" type="integer" size="0"/><FIELD name="name" type="text" size="40"/></FIELDS>
//       <ROWS><ROW><V>1</V><V>Tea</V></ROW><ROW><V>2</V><N/></ROW></ROWS>
//     </DIRERADORA>
//
// Types are "integer", "float" (its text may be "inf", "-inf", "nan"), "text" and "blob" (hexadecimal
// digits, shown as they are); N is a NULL cell. The packet is read strictly: anything else, a row of
// another width or a cell that is not of its column's type refuses the whole answer.
struct QueryPacket
{
    // The fields for the dataset: names made unique (compared without regard to case, as the dataset
    // finds its fields) by a number after a second one of a name.
    std::vector<FbFieldInfo> fields;
    // The names as the query gave them, for the grid's titles and for what a dropped cell inserts.
    QStringList titles;
    std::vector<QVector<QVariant>> rows;

    static constexpr int MaxFields = 2000;
    static constexpr int MaxRows = 100000;

    // False (with the reason) for an answer that is no such packet.
    static bool read(const QString &xml, QueryPacket *packet, QString *error);
};
