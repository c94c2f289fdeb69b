/*
 * Connects highlighting names and file extensions with QScintilla's lexers. names(), forFileName()
 * and both forms of apply() draw on the one table in lexers(), so an entry added there is offered,
 * recognised and usable at once. The chosen name is kept as a property on the memo, where
 * current() finds it; the lexer alone could not tell, since HTML and PHP share a class.
 */
#include "platform/editor/SyntaxLexers.h"

#include "platform/editor/SyntaxEditor.h"

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>

#include <QFileInfo>
#include <QFontDatabase>

#include <functional>

namespace {

// Extensions are written in lower case without a dot, as forFileName() looks them up; make creates
// a new lexer owned by the object it is given.
struct Lexer
{
    QString name;
    QStringList extensions;
    std::function<QsciLexer *(QObject *)> make;
};

const QList<Lexer> &lexers()
{
    // Built on the first call and kept. The order is that of names(), and for an extension listed
    // twice the first entry would win.
    static const QList<Lexer> all = {
        {QStringLiteral("HTML documents"),
         {QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("shtml"), QStringLiteral("tpl")},
         [](QObject *o) { return new QsciLexerHTML(o); }},
        // PHP lives in pages: the HTML lexer highlights what stands between "<?php" and "?>" as PHP.
        {QStringLiteral("PHP"), {QStringLiteral("php"), QStringLiteral("phtml"), QStringLiteral("inc")},
         [](QObject *o) { return new QsciLexerHTML(o); }},
        {QStringLiteral("XML documents"),
         {QStringLiteral("xml"), QStringLiteral("xsl"), QStringLiteral("xslt"), QStringLiteral("svg"),
          QStringLiteral("rss")},
         [](QObject *o) { return new QsciLexerXML(o); }},
        // The names the script editors know them by, the blank after "Style sheets" included.
        {QStringLiteral("Style sheets "), {QStringLiteral("css")}, [](QObject *o) { return new QsciLexerCSS(o); }},
        {QStringLiteral("Java Script"), {QStringLiteral("js")}, [](QObject *o) { return new QsciLexerJavaScript(o); }},
        {QStringLiteral("JSON"), {QStringLiteral("json")}, [](QObject *o) { return new QsciLexerJSON(o); }},
        {QStringLiteral("SQL"), {QStringLiteral("sql")}, [](QObject *o) { return new QsciLexerSQL(o); }},
        // The server's database: backslashes escape inside quotes, "#" starts a comment.
        {QStringLiteral("MySQL SQL"), {},
         [](QObject *o) {
             // Without extensions this entry is reached by its name alone; files ending in "sql"
             // get the plain SQL lexer.
             auto *lexer = new QsciLexerSQL(o);
             lexer->setBackslashEscapes(true);
             lexer->setHashComments(true);
             return lexer;
         }},
        {QStringLiteral("Settings"),
         {QStringLiteral("ini"), QStringLiteral("cfg"), QStringLiteral("conf"), QStringLiteral("properties"),
          QStringLiteral("htaccess")},
         [](QObject *o) { return new QsciLexerProperties(o); }},
    };
    return all;
}

const char kLexerName[] = "kshopLexerName";

} // namespace

QString SyntaxLexers::plainText()
{
    return QStringLiteral("Text files");
}

QStringList SyntaxLexers::names()
{
    QStringList all{plainText()};
    for (const Lexer &l : lexers())
        all << l.name;
    return all;
}

QString SyntaxLexers::forFileName(const QString &fileName)
{
    const QFileInfo info(fileName);
    // ".htaccess" has no base name: its whole name is the extension.
    const QString extension = (info.suffix().isEmpty() ? info.fileName() : info.suffix()).toLower();
    // "page.tpl.PHP" gives "php" and so the PHP entry. A name without a suffix, such as
    // "Makefile", is looked up whole as "makefile", matches nothing and counts as plain text.
    for (const Lexer &l : lexers())
        if (l.extensions.contains(extension))
            return l.name;
    return plainText();
}

void SyntaxLexers::apply(SyntaxEditor *memo, const QString &name)
{
    QsciLexer *old = memo->lexer();
    // Detached before it is deleted, so the memo does not hold a pointer to a dead lexer. The old
    // lexer goes whoever made it, so one must not be shared between memos.
    memo->setLexer(nullptr);
    delete old;
    // Plain text is set up first, so plainText() or an unknown name simply ends in this state.
    memo->setProperty(kLexerName, plainText());
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (const Lexer &l : lexers()) {
        // The comparison is exact: "Style sheets" without its final blank finds no entry.
        if (l.name != name)
            continue;
        QsciLexer *lexer = l.make(memo);
        // Fonts are set before the lexer is attached, so the memo takes it over with the fixed
        // font in place.
        lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        lexer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        memo->setLexer(lexer);
        memo->setProperty(kLexerName, name);
        return;
    }
}

void SyntaxLexers::apply(SyntaxEditor *memo, const QString &name, const QString &knownAs)
{
    apply(memo, name);
    // Must follow the first apply(), which writes the property itself. current() then reports
    // knownAs, but passing a name missing from the table back to the two-argument form gives plain
    // text.
    memo->setProperty(kLexerName, knownAs);
}

QString SyntaxLexers::current(const SyntaxEditor *memo)
{
    // A memo without the property yields an empty string, which is reported as plain text.
    const QString name = memo->property(kLexerName).toString();
    return name.isEmpty() ? plainText() : name;
}
