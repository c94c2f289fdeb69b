#pragma once

#include <QIcon>
#include <QList>

// The images of the consoles' table trees by node kind: 0 a table, 1 a folder (the keys of a table), 2 a key
// or index, 3 a column.
const QList<QIcon> &TableImages();
