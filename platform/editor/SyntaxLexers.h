#pragma once

#include <QString>
#include <QStringList>

class QsciLexer;
class QObject;
class SyntaxEditor;

// The highlighting a syntax memo can take, by name, and the one a file's extension calls for. "Text files"
// is no highlighting at all.
namespace SyntaxLexers {

QString plainText();
// Every name, "Text files" first.
QStringList names();
// The name for a file by its extension ("page.html" gives "HTML documents"); "Text files" when none fits.
QString forFileName(const QString &fileName);
// Gives the memo that highlighting (none for an unknown name or "Text files"), in the memo's fixed font.
void apply(SyntaxEditor *memo, const QString &name);
// The same, the memo's highlighting then known by another name (a lexicon's lexer drawn with it).
void apply(SyntaxEditor *memo, const QString &name, const QString &knownAs);
// The name of the memo's highlighting.
QString current(const SyntaxEditor *memo);

} // namespace SyntaxLexers
