#pragma once

#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QStringList>

#include <functional>

class QAction;
class QMimeData;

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

    // Tab and Shift+Tab move the focus on to the window's next control instead of writing a tab.
    void setTabChangesFocus(bool on) { m_tabFocus = on; }
    bool tabChangesFocus() const { return m_tabFocus; }

    // The completion offered after "<" and "</": the words in their order; an entry "X...Y" puts X in.
    void setCompletionWords(const QStringList &words) { m_words = words; }
    QStringList completionWords() const { return m_words; }

    // The hint shown under the caret (a module's parameters), until the caret leaves its line or Escape.
    void showHint(const QString &text);
    void hideHint();
    bool hintShown();
    QString hintText() const { return m_hint; }
    // Selects the word at the caret when nothing is selected; the selected text.
    QString selectWordAtCaret();
    // Inserts text at the caret and leaves the caret after it.
    void insertAtCaret(const QString &text);

    // What a drop from another widget inserts at the caret: the handler names the text for the drag's source
    // and data, or nothing (then the drop is the memo's own: text moved or copied to the drop point).
    using DropText = std::function<QString(QObject *source, const QMimeData *data)>;
    void setDropText(DropText handler) { m_dropText = std::move(handler); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int bytePosition(int characterPosition) const;
    int characterPosition(int bytePosition) const;
    void charAdded(int character);
    void completionChosen(int id, const QString &word);

    QStringList m_words;
    QString m_hint;
    DropText m_dropText;
    bool m_tabFocus = false;
    // Where the text stood when the completion list opened.
    int m_listStart = -1;
};
