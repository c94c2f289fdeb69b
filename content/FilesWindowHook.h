#pragma once

#include <QString>

#include <functional>

class QWidget;

// The site files window as the HTML editor opens it: modally, for the files of one row (the check-out's
// user id, the files table and the row's id). The files window sets the opener when it registers itself
// (SetFilesWindowOpener from its own source); until then the editor's buttons for it stay disabled.
using FilesWindowOpener = std::function<void(QWidget *parent, int userId, const QString &filesTable, int elementId)>;

bool SetFilesWindowOpener(FilesWindowOpener opener);
bool FilesWindowAvailable();
// Does nothing without an opener.
void OpenFilesWindow(QWidget *parent, int userId, const QString &filesTable, int elementId);
