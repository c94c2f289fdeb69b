/*
 * Maps a kind number to what the editor and the server commands need for it, without keeping any
 * state. The kinds isEditable accepts are the same five that have a load and a save command, so a
 * new editable kind has to be added to all three functions.
 */
#include "scripts/ScriptKinds.h"

bool ScriptKinds::isEditable(int kind)
{
    return kind == Module || kind == HtmlPage || kind == StyleSheet || kind == JavaScript || kind == PhpScript;
}

bool ScriptKinds::isPhp(int kind)
{
    return kind == Module || kind == PhpScript;
}

QString ScriptKinds::lexerName(int kind)
{
    switch (kind) {
    case Module:
    case PhpScript:
        return QStringLiteral("PHP");
    case HtmlPage:
        return QStringLiteral("HTML documents");
    case StyleSheet:
        return QStringLiteral("Style sheets ");
    case JavaScript:
        return QStringLiteral("Java Script");
    default:
        return QStringLiteral("Text files");
    }
}

QString ScriptKinds::loadCommand(int kind)
{
    switch (kind) {
    case Module:
    case PhpScript:
        return QStringLiteral("SCRIPTS_PHP_LOAD");
    case HtmlPage:
        return QStringLiteral("SCRIPTS_HTML_LOAD");
    case StyleSheet:
    case JavaScript:
        return QStringLiteral("SCRIPTS_FILE_LOAD");
    default:
        return QString();
    }
}

QString ScriptKinds::saveCommand(int kind)
{
    switch (kind) {
    case Module:
    case PhpScript:
        return QStringLiteral("SCRIPTS_PHP_SAVE");
    case HtmlPage:
        return QStringLiteral("SCRIPTS_HTML_SAVE");
    case StyleSheet:
    case JavaScript:
        return QStringLiteral("SCRIPTS_FILE_SAVE");
    default:
        return QString();
    }
}

// Cuts by count and does not look for a dot: "index.php" has 9 characters and gives the first 5,
// "index". The lower bound of 0 matters for short captions, since left() with a negative count
// returns the whole text.
QString ScriptKinds::bareName(const QString &caption)
{
    return caption.left(qMax(0, int(caption.size()) - 4));
}
