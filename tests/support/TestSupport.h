#pragma once

#include <QRect>

#include "platform/db/FbDatabase.h"
#include "platform/db/FbTransaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

#include <memory>

// A fresh database file in a temporary folder, connected, with the two transactions the program uses.
// Errors the layer reports are collected instead of shown.
class TempDatabase
{
public:
    explicit TempDatabase(const QString &charSet = QStringLiteral("UTF8"));
    ~TempDatabase();

    bool ok() const { return m_ok; }
    QString folder() const { return m_dir.path(); }
    QString fileName() const { return m_dir.filePath(QStringLiteral("DATABASE.FDB")); }
    FbDatabase &db() { return *m_db; }
    FbTransaction &read() { return *m_read; }
    FbTransaction &update() { return *m_update; }
    // Runs statements split at ";" on the update transaction; false when one fails.
    bool exec(const QString &script);

    QList<FbErrorEvent> errors;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FbDatabase> m_db;
    std::unique_ptr<FbTransaction> m_read;
    std::unique_ptr<FbTransaction> m_update;
    bool m_ok = false;
};

class EmbeddedBrowser;

namespace testsupport {
// The folder with the files the program reads beside itself (the build's copy of resources/).
QString programFolder();
// The labels and buttons shown under the widget whose texts do not fit them (a wrapped label lower than its
// lines, a one-line text narrower than itself), as "name: text".
QStringList cutTexts(QWidget *root);
// The actions of the widget's tool bars that do not fit them (the bar folds them away behind its arrow), as
// "bar: text".
QStringList foldedActions(QWidget *root);
// The screenshots' folder under the test's working folder ("screenshots/"), made when missing.
QString screenshotFolder();
// The whole screen saved there as <name>.png, after a wait of that many milliseconds for the windows to
// paint and with the pending events handled.
void saveScreen(const QString &name, int waitMs = 0);
// The window as the window manager shows it: its frame when it has a native window, else its own.
QRect frameOf(const QWidget *w);
// Shown (up to 10 s), framed by the window manager and its frame standing still for a moment; says in the
// log where it stood when it never settled.
bool settled(QWidget *w);
// Exposed on the screen, waiting up to 10 s.
bool exposed(QWidget *w);
// The window's frame lies in the screen's work area; a window placed at the screen's left edge has the
// window manager's one-pixel border beyond it.
bool fitsScreen(QWidget *w);

// The process's memory as Linux counts it, in kB: resident now, and the peak since the last resetPeak()
// (which first gives freed heap memory back, so that it does not hide what comes next); -1 when unknown.
long residentKilobytes();
long peakKilobytes();
bool resetPeak();

// The program's local database (the data module's): the rows of a select as "a|b" lines (NULL as "NULL"),
// and statements split at ";" run one by one with the auto-commit query, false at the first that fails.
QStringList programRows(const QString &sql);
bool programExec(const QString &script);

// The text of the element with that id in the page the browser shows ("" without one), read by a script
// of the program's own; waits up to 10 s for the answer.
QString pageElementText(EmbeddedBrowser *browser, const QString &id);
} // namespace testsupport
