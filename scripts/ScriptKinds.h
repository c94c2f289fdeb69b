#pragma once

#include <QString>

// The kinds of the site tree's nodes, as the server numbers them; the tree and the file tabs show the
// image of the same number.
namespace ScriptKinds {

enum Kind {
    Group = 0,
    Template = 1,
    Module = 2,
    HtmlPage = 3,
    StyleSheet = 4,
    JavaScript = 5,
    PhpScript = 9,
    OtherGroup = 11,
    ImageFolder = 12,
    Image = 13,
};
// The image of a file tab that shows no file.
constexpr int EmptyTab = 14;

// Files whose text is edited in the window: PHP modules and scripts, HTML pages, style sheets, JavaScript.
bool isEditable(int kind);
bool isPhp(int kind);
// The highlighting of the editor for a kind: "PHP", "HTML documents", "Style sheets " (with its blank),
// "Java Script"; any other editable kind gets "Text files".
QString lexerName(int kind);
// The commands that load and save a file of the kind on "sc_scripts.php"; empty for kinds without a text.
QString loadCommand(int kind);
QString saveCommand(int kind);
// A PHP or HTML caption without its four-character extension (".php", ".htm"), as the server's commands
// name those files.
QString bareName(const QString &caption);

} // namespace ScriptKinds
