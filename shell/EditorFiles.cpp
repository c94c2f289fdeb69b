/*
 * Builds the full paths of the editors' lexicon and key map by plain joining, so both folders from
 * ProgramPaths must end with a slash.
 */
#include "shell/EditorFiles.h"

#include "shell/ProgramPaths.h"

#include <QFile>

namespace EditorFiles {

namespace {

QString toRead(const QString &custom, const QString &shipped)
{
    // The first existing custom file wins, settings folder before program folder. The shipped path
    // is returned without a check, so a caller may still get a path that cannot be opened.
    for (const QString &f : {ProgramPaths::settingsFolder() + custom, ProgramPaths::programFolder() + custom})
        if (QFile::exists(f))
            return f;
    return ProgramPaths::programFolder() + shipped;
}

} // namespace

QString shippedLexicon()
{
    return ProgramPaths::programFolder() + QStringLiteral("Lexicon.lxl");
}

QString customLexicon()
{
    return ProgramPaths::settingsFolder() + QStringLiteral("CustomLexicon.lxl");
}

QString lexiconToRead()
{
    return toRead(QStringLiteral("CustomLexicon.lxl"), QStringLiteral("Lexicon.lxl"));
}

QString shippedKeyMap()
{
    return ProgramPaths::programFolder() + QStringLiteral("KeyMap.ini");
}

QString customKeyMap()
{
    return ProgramPaths::settingsFolder() + QStringLiteral("CustomKeyMap.ini");
}

QString keyMapToRead()
{
    return toRead(QStringLiteral("CustomKeyMap.ini"), QStringLiteral("KeyMap.ini"));
}

} // namespace EditorFiles
