/*
 * Loads icons by name from disk and answers repeated requests from a cache that lasts as long as
 * the process.
 */
#include "shell/ProgramIcons.h"

#include "shell/ProgramPaths.h"

#include <QFile>
#include <QHash>

QIcon ProgramIcons::icon(const QString &name)
{
    static QHash<QString, QIcon> cache;
    if (name.isEmpty())
        return QIcon();
    auto it = cache.find(name);
    if (it == cache.end()) {
        const QString file = ProgramPaths::programFolder() + QStringLiteral("Icons/") + name + QStringLiteral(".svg");
        // A missing file is cached as a null icon too, so an icon added later shows up only after
        // a restart.
        it = cache.insert(name, QFile::exists(file) ? QIcon(file) : QIcon());
    }
    return *it;
}
