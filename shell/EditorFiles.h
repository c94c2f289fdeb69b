#pragma once

#include <QString>

// The syntax editors' files: the shipped "Lexicon.lxl" and "KeyMap.ini" in the program folder, and the
// user's "CustomLexicon.lxl" and "CustomKeyMap.ini", written where the program's settings go (the program
// folder when it is writable, else the user's config folder) and read from there first.
namespace EditorFiles {

QString shippedLexicon();
QString customLexicon();
// The user's lexicon when there is one (settings folder, then program folder), else the shipped one.
QString lexiconToRead();

QString shippedKeyMap();
QString customKeyMap();
QString keyMapToRead();

} // namespace EditorFiles
