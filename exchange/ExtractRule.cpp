/*
 * Decides whether one entry of an unpacked answer may be written. The entry's name is matched
 * against the allowed list first, then the resolved target is compared with the shop folder.
 * Nothing is written here.
 */
#include "exchange/ExtractRule.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString normalFolder(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a folder not yet made falls
    // back to its cleaned absolute path.
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

bool isShopFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("fdb") || suffix == QLatin1String("ini") || suffix == QLatin1String("log") ||
           suffix == QLatin1String("xml");
}

} // namespace

bool ExtractRule::accepts(const QString &relative, const QString &shopFolder) const
{
    if (relative.isEmpty() || folder.isEmpty())
        return false;
    const bool isFolder = relative.endsWith(QLatin1Char('/'));
    bool expected = false;
    for (const QString &name : allowed) {
        if (name.isEmpty())
            continue;
        if (name == QLatin1String("*")) {
            expected = true;
            break;
        }
        // A folder on the way to an expected name may be made too.
        if ((isFolder && name.startsWith(relative)) || (name.endsWith(QLatin1Char('/')) && relative.startsWith(name)) ||
            relative == name) {
            expected = true;
            break;
        }
    }
    if (!expected)
        return false;
    if (isFolder || shopFolder.isEmpty())
        return true;
    // Both folders are normalised, so links and ".." do not make one folder look like two;
    // "files/shop.ini" passes when only its parent is the shop folder.
    const QString target = normalFolder(folder) + QLatin1Char('/') + relative;
    return !(QFileInfo(target).path() == normalFolder(shopFolder) && isShopFile(target));
}
