#pragma once

#include "platform/db/FbDataSet.h"

// The rows of the server console's last query, in memory and read-only. The window's opening and closing of
// its datasets leave it alone (they take plain datasets only), so a result stays until the next query.
class QueryRows : public FbDataSet
{
    Q_OBJECT
public:
    using FbDataSet::FbDataSet;
};
