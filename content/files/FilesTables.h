#pragma once

#include <QString>

class FbDatabase;

// What the site files window knows of files tables without a widget.
namespace FilesTables {

// The kind key set of a files table: its name upper-cased, without a leading lower-case "u_"
// ("u_files_store" uses "FILES_STORE"; "U_FILES_STORE" keeps its whole name).
QString KindKeySet(const QString &filesTable);
// True only for a plain name of a table of the local schema that has every column of a files table, so
// that it can stand in the window's statements.
bool IsFilesTable(FbDatabase *database, const QString &filesTable);
// A statement template with every "{TABLE}" replaced by the (checked) table name.
QString Statement(const QString &templateText, const QString &filesTable);

} // namespace FilesTables
