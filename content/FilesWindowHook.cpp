/*
 * Keeps one opener in a function-local static, built on first use, so it can be set even during
 * another source file's static initialisation.
 */
#include "content/FilesWindowHook.h"

namespace {

FilesWindowOpener &opener()
{
    static FilesWindowOpener o;
    return o;
}

} // namespace

bool SetFilesWindowOpener(FilesWindowOpener o)
{
    opener() = std::move(o);
    return true;
}

bool FilesWindowAvailable()
{
    return bool(opener());
}

void OpenFilesWindow(QWidget *parent, int userId, const QString &filesTable, int elementId)
{
    if (opener())
        opener()(parent, userId, filesTable, elementId);
}
