#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class SyntaxEditor;

// One style of a lexer as the user set it: the highlighter's style number with its colours and face.
struct SyntaxStyle
{
    int number = 0;
    QString name;
    QColor color;      // invalid: the highlighter's own
    QColor background; // invalid: the highlighter's own
    bool bold = false;
    bool italic = false;
};

// A code template: offered by its name and description, inserted as its text.
struct CodeTemplate
{
    QString name;
    QString description;
    QString text;
};

// A lexer of the lexicon: its name (as windows ask for it), the highlighting it draws with (a name of
// SyntaxLexers), the file extensions it is for, the styles set over the highlighter's and its code templates.
struct SyntaxLexer
{
    QString name;
    QString highlighter;
    QStringList extensions;
    QList<SyntaxStyle> styles;
    QList<CodeTemplate> templates;
};

// The syntax manager shared by every syntax memo: the lexers of a lexicon file ("Lexicon.lxl", or the user's
// "CustomLexicon.lxl"), listed, found by name, edited in memory, saved and reloaded. The file is XML of our own:
//     <Lexicon version="1">
//       <Lexer name="PHP" highlighter="PHP" extensions="php inc">
//         <Style number="123" name="Variable" color="#000080" background="" bold="1" italic="0"/>
//         <Template name="func" description="Function">function name() { }</Template>
//       </Lexer>
//     </Lexicon>
class SyntaxManager : public QObject
{
    Q_OBJECT
public:
    explicit SyntaxManager(QObject *parent = nullptr);

    // Reads a lexicon; the lexers read replace those held. False (what was held stays) when the file cannot be
    // read or is no lexicon, with the reason.
    bool load(const QString &fileName, QString *error = nullptr);
    // Reads a lexicon's text.
    bool loadText(const QByteArray &text, QString *error = nullptr);
    // Writes every lexer to the file, whole or not at all.
    bool save(const QString &fileName, QString *error = nullptr) const;
    QByteArray text() const;
    // The file the lexers were last read from.
    QString fileName() const { return m_fileName; }

    QStringList names() const;
    const SyntaxLexer *find(const QString &name) const;
    SyntaxLexer *find(const QString &name);
    QList<SyntaxLexer> &lexers() { return m_lexers; }
    const QList<SyntaxLexer> &lexers() const { return m_lexers; }
    QList<CodeTemplate> templates(const QString &name) const;

    // Gives the memo the lexer's highlighting with its styles; a name the lexicon lacks gets the highlighting
    // of that name, if any (SyntaxLexers).
    void apply(SyntaxEditor *memo, const QString &name) const;

signals:
    // The lexers were read anew.
    void reloaded();

private:
    QList<SyntaxLexer> m_lexers;
    QString m_fileName;
};
