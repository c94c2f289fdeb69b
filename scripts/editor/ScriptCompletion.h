#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The scripts editor's completion lists without widgets: which list Ctrl+Space opens, and the items and
// display lines of the lists built from the text and the site's tree.
namespace ScriptCompletion {

enum List { NoList, Tags, Modules, Parser, Session, Variables, Help };

struct Request
{
    List list = NoList;
    // The characters typed after the list's trigger, which the list narrows by.
    int typed = 0;
};

// Scans back from the caret. before: the text of the caret's line up to the caret, after a line break when the
// line is not the first of the text (the start of its line is no start of the text). kind: the file's kind.
Request scan(const QString &before, int kind);

struct Lists
{
    QStringList items;
    QStringList display;
};

// A module of the tree: its NAME ("news.php"), PARAM_INFO and UNIT_INFO.
struct Module
{
    QString name;
    QString paramInfo;
    QString unitInfo;
};
// "news()" for "news.php", shown with the "KorvanUnit" text, the parameters and the description.
Lists moduleList(const QList<Module> &modules, const QString &unitText);

// The text's PHP variables, once each, in the order of their display lines.
Lists variableList(const QString &text);

// A help keyword with the help file it comes from.
struct Keyword
{
    QString keyword;
    QString name;
};
Lists helpList(const QList<Keyword> &keywords);

// A built-in list from a language text's lines; an empty text gives an empty list.
QStringList linesOf(const QString &text);

// A code template's text for the selected node's caption: "!SC_PHP!" the caption, "!SC_HTM!" the caption
// without its four-character extension and with ".htm", "!SC_NAME!" that bare name, "!SC_NAME_UP!" it in
// upper case.
QString templateText(const QString &text, const QString &caption);

} // namespace ScriptCompletion
