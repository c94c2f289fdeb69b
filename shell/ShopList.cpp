/*
 * Reads and writes the shop list as UTF-8 text, one name=folder line per shop. Names are not
 * escaped, so a caller should test a new one with isStorableName before writing.
 */
#include "shell/ShopList.h"

#include "shell/ProgramPaths.h"

#include <QFile>
#include <QSaveFile>

QList<ShopEntry> ShopList::read(const QString &fileName, bool *ok)
{
    QList<ShopEntry> out;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return out;
    }
    if (ok)
        *ok = true;
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in the text would become part of the first shop's name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Only the first "=" divides the line: "A=B=C" gives the name "A" and the folder "B=C". A
        // line without one is a name with an empty folder.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq < 0)
            out << ShopEntry{line, QString()};
        else
            out << ShopEntry{line.left(eq), line.mid(eq + 1)};
    }
    return out;
}

bool ShopList::write(const QString &fileName, const QList<ShopEntry> &entries)
{
    QSaveFile f(fileName);
    // QSaveFile normally writes a temporary file and renames it at commit; this lets it write
    // straight into the file where no temporary one can be made.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const ShopEntry &e : entries)
        bytes += (e.name + QLatin1Char('=') + e.folder).toUtf8() + "\r\n";
    return f.write(bytes) == bytes.size() && f.commit();
}

bool ShopList::isStorableName(const QString &name)
{
    return !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'));
}

QString ShopList::nameOfFolder(const QList<ShopEntry> &entries, const QString &folder, bool *found)
{
    QString name;
    bool any = false;
    for (const ShopEntry &e : entries) {
        // The search goes on after a match, so the last one wins. Only the entry's side gets its
        // slash here; the folder passed in must already end with one.
        if (ProgramPaths::withSlash(e.folder) == folder) {
            name = e.name;
            any = true;
        }
    }
    if (found)
        *found = any;
    return name;
}
