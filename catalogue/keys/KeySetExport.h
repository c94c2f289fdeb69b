#pragma once

#include <QString>
#include <QVariant>

class FbDatabase;
class FbQuery;

// The key sets and their keys as a script for the server's database (shell/SqlScriptExport): every key set
// by ABSINDEX, the key_set generator line, an empty line, every key by ID, the key_value generator line,
// joined by line breaks.
namespace KeySetExport {

// A value as the server's string literal: in single quotes, each quote and backslash in it after a
// backslash (so no value can end its literal early); NULL as ''. Numbers are written as their text too.
QString literal(const QVariant &value);

// False when a select or a generator failed (reported to the database's error event).
bool script(FbQuery &select, FbDatabase *database, QString *text);

} // namespace KeySetExport
