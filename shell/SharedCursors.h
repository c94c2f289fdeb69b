#pragma once

#include <QCursor>
#include <QList>
#include <QString>

// The five cursors every window shares, loaded from the Cursors folder beside the program:
// 1 server wait ("crServerGo.ani", animated), 2 tree move, 3 goods move, 4 goods copy, 5 colour picker.
namespace SharedCursors {

enum Id { crServerGo = 1, crTreeMove = 2, crStoreMove = 3, crStoreCopy = 4, crPicker = 5 };

struct Frames
{
    QList<QCursor> frames; // one for a still cursor
    int frameMs = 0;       // time per frame of an animated one
};

// Reads a Windows cursor (.cur) or animated cursor (.ani) file; no frames when it cannot be read.
Frames loadFile(const QString &fileName);

// Loads the five files from folder; a file that cannot be read leaves the standard cursor in its place.
void loadAll(const QString &folder);
// The cursor registered under a number (its first frame); the standard arrow when none is.
QCursor cursor(int id);
Frames frames(int id);

} // namespace SharedCursors
