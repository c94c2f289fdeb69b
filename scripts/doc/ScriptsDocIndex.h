#pragma once

#include <QList>
#include <QString>

#include <functional>

class TDMMain;

// The help index of the scripts window without widgets: SCRIPTS_DOC's rows from the entries of a help file's
// contents, the pages they lead to, and the kinds' help folders in the shop folder.
namespace ScriptsDocIndex {

// A contents entry as its object gives it: the values of its first and last children named "NAME" and
// "LOCAL" (in any letters).
struct Entry
{
    QString keyword;
    QString local;
};

// The keyword as it is indexed: without one leading blank, "#", "$", "&", "-", ".", ":" or "@".
QString keywordOf(const QString &title);
// The page of an entry below its help folder ("html/page.htm#part"); empty for an address or a page that
// would leave the folder.
QString pageOf(const QString &local);
// The help kind of a file kind: 9 (PHP scripts) counts as 2.
int helpKind(int kind);
bool isHelpKind(int kind);

// shop folder + "doc/" + kind + "/".
QString kindFolder(const QString &shopFolder, int kind);
// The file a row's FILE_PATH names, with the part after "#" apart; false when it would leave the kind's folder.
bool pageFile(const QString &shopFolder, int kind, const QString &filePath, QString *file, QString *fragment);

// Adds the entries of a help file in one piece of work: the rows with a keyword and a page, then of two rows
// with one kind and keyword only the newer; progress(done) every 10 entries. False (nothing added) when a
// statement failed. stored: the rows inserted.
bool store(TDMMain *dm, int kind, const QString &helpName, const QList<Entry> &entries,
           const std::function<void(int)> &progress, int *stored = nullptr);
// Removes every row of the kind; its help folder goes too and is made again empty.
bool clear(TDMMain *dm, const QString &shopFolder, int kind);

} // namespace ScriptsDocIndex
