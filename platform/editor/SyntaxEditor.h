#pragma once

#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QStringList>

class QAction;

// The program's syntax memo over QScintilla: an HTML-highlighting text editor whose positions count
// characters of the text (as QString does), with a completion list that opens after an opening text.
class SyntaxEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit SyntaxEditor(QWidget *parent = nullptr);

    // HTML highlighting (the lexer of "HTML documents").
    void useHtmlLexer();

    // The selection in characters from the start of the text.
    int selStart() const;
    int selLength() const;
    void setSelection(int start, int length);
    // Inserts text at a character position, leaving the caret where it was relative to the text around it.
    void insertAt(int position, const QString &text);
    // The memo's own key commands on the actions' shortcut keys are unbound, so the window's actions get
    // those keys (Ctrl+D, Ctrl+T ...) while the memo has the focus.
    void giveKeysTo(const QList<QAction *> &actions);

    // The completion offered after "<" and "</": the words in their order; an entry "X...Y" puts X in.
    void setCompletionWords(const QStringList &words) { m_words = words; }
    QStringList completionWords() const { return m_words; }

private:
    int bytePosition(int characterPosition) const;
    int characterPosition(int bytePosition) const;
    void charAdded(int character);
    void completionChosen(int id, const QString &word);

    QStringList m_words;
    // Where the text stood when the completion list opened.
    int m_listStart = -1;
};
