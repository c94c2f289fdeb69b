/*
 * Holds one file name for the whole process, empty until it is set.
 */
#include "platform/ui/LayoutStore.h"

namespace {

QString &storeFile()
{
    static QString file;
    return file;
}

} // namespace

QString LayoutStore::fileName()
{
    return storeFile();
}

void LayoutStore::setFileName(const QString &fileName)
{
    storeFile() = fileName;
}
