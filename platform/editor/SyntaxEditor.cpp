/*
 * Extends QScintilla with positions counted in characters, where Scintilla itself counts bytes of
 * UTF-8. The selection methods and insertAt() convert through bytePosition() and
 * characterPosition(), while methods working at the caret stay in bytes throughout. charAdded()
 * opens the word list and records in m_listStart where typing began; completionChosen() replaces
 * from there and resets it. The three drag methods put the same question to m_dropText and leave
 * the event to QScintilla when it yields no text.
 */
#include "platform/editor/SyntaxEditor.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexerhtml.h>

#include <QAction>
#include <QDropEvent>

#include <QFontDatabase>

namespace {
constexpr int kCompletionList = 1;
}

SyntaxEditor::SyntaxEditor(QWidget *parent) : QsciScintilla(parent)
{
    // The inserting methods hand toUtf8() bytes straight to Scintilla, so the document has to be
    // UTF-8.
    setUtf8(true);
    setWrapMode(WrapWord);
    setTabWidth(4);
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    setMarginLineNumbers(0, false);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xF2, 0xF5, 0xFA));
    setBraceMatching(NoBraceMatch);
    setFrameShape(QFrame::NoFrame);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &SyntaxEditor::charAdded);
    connect(this, &QsciScintilla::userListActivated, this, &SyntaxEditor::completionChosen);
}

void SyntaxEditor::useHtmlLexer()
{
    auto *lexer = new QsciLexerHTML(this);
    lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lexer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLexer(lexer);
}

// In "éa" character 1 is at byte 2, because "é" takes two bytes. Zero and negative positions
// return early, so a 0 from Scintilla further down can be read as out of range.
int SyntaxEditor::bytePosition(int characterPosition) const
{
    if (characterPosition <= 0)
        return 0;
    const int length = int(const_cast<SyntaxEditor *>(this)->SendScintilla(SCI_GETLENGTH));
    const int found =
        int(const_cast<SyntaxEditor *>(this)->SendScintilla(SCI_POSITIONRELATIVE, 0UL, long(characterPosition)));
    // Past the end Scintilla answers 0.
    return found == 0 ? length : found;
}

int SyntaxEditor::characterPosition(int bytePosition) const
{
    return int(const_cast<SyntaxEditor *>(this)->SendScintilla(SCI_COUNTCHARACTERS, 0UL, long(bytePosition)));
}

int SyntaxEditor::selStart() const
{
    return characterPosition(int(const_cast<SyntaxEditor *>(this)->SendScintilla(SCI_GETSELECTIONSTART)));
}

int SyntaxEditor::selLength() const
{
    // Both ends are converted before subtracting: selecting "<b>" in "é<b>" covers bytes 2 to 5,
    // characters 1 to 4, so the length is 3.
    const int end = characterPosition(int(const_cast<SyntaxEditor *>(this)->SendScintilla(SCI_GETSELECTIONEND)));
    return end - selStart();
}

void SyntaxEditor::setSelection(int start, int length)
{
    // Each end is clamped to the text by bytePosition(); the caret lands at the second one.
    const long from = bytePosition(start);
    const long to = bytePosition(start + length);
    SendScintilla(SCI_SETSEL, from, to);
}

void SyntaxEditor::insertAt(int position, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    SendScintilla(SCI_INSERTTEXT, bytePosition(position), bytes.constData());
}

void SyntaxEditor::giveKeysTo(const QList<QAction *> &actions)
{
    const QList<QsciCommand *> commands = standardCommands()->commands();
    for (const QAction *a : actions) {
        for (const QKeySequence &shortcut : a->shortcuts()) {
            // Compares the first key of a shortcut, so an action on "Ctrl+K, Ctrl+D" frees Ctrl+K.
            // A command's main and alternate key are checked separately, and the one that does not
            // clash stays.
            const int key = shortcut[0].toCombined();
            for (QsciCommand *c : commands) {
                if (c->key() == key)
                    c->setKey(0);
                if (c->alternateKey() == key)
                    c->setAlternateKey(0);
            }
        }
    }
}

bool SyntaxEditor::focusNextPrevChild(bool next)
{
    // Calling QWidget's version directly passes over QScintilla's own treatment of Tab.
    return m_tabFocus ? QWidget::focusNextPrevChild(next) : QsciScintilla::focusNextPrevChild(next);
}

void SyntaxEditor::charAdded(int character)
{
    if (m_words.isEmpty() || isReadOnly())
        return;
    const int caret = int(SendScintilla(SCI_GETCURRENTPOS));
    bool opens = character == '<';
    if (character == '/' && caret >= 2)
        opens = SendScintilla(SCI_GETCHARAT, long(caret - 2)) == '<';
    // The caret already stands after the typed character, so for "</" the "<" is two bytes back.
    // m_listStart lies behind the opening text, which therefore survives the replacement.
    if (opens) {
        m_listStart = caret;
        showUserList(kCompletionList, m_words);
    }
}

void SyntaxEditor::completionChosen(int id, const QString &word)
{
    if (id != kCompletionList)
        return;
    // The word takes the place of what was typed since the list opened.
    const int range = int(word.indexOf(QLatin1String("...")));
    const long caret = long(SendScintilla(SCI_GETCURRENTPOS));
    // If the caret has moved before the list's start, nothing is selected here and the word goes
    // in without removing typed text.
    if (m_listStart >= 0 && m_listStart <= caret)
        SendScintilla(SCI_SETSEL, long(m_listStart), caret);
    replaceSelectedText(range > 0 ? word.left(range) : word);
    m_listStart = -1;
}

void SyntaxEditor::showHint(const QString &text)
{
    m_hint = text;
    const QByteArray bytes = text.toUtf8();
    SendScintilla(SCI_CALLTIPSHOW, SendScintilla(SCI_GETCURRENTPOS), bytes.constData());
}

void SyntaxEditor::hideHint()
{
    m_hint.clear();
    SendScintilla(SCI_CALLTIPCANCEL);
}

bool SyntaxEditor::hintShown()
{
    // Asks Scintilla rather than m_hint, since a call tip can close by itself and leave m_hint
    // filled.
    return SendScintilla(SCI_CALLTIPACTIVE) != 0;
}

QString SyntaxEditor::selectWordAtCaret()
{
    if (!hasSelectedText()) {
        const long caret = long(SendScintilla(SCI_GETCURRENTPOS));
        const long start = long(SendScintilla(SCI_WORDSTARTPOSITION, caret, 1L));
        const long end = long(SendScintilla(SCI_WORDENDPOSITION, caret, 1L));
        // With no word at the caret both ends coincide, the selection stays empty and so does the
        // result.
        if (end > start)
            SendScintilla(SCI_SETSEL, start, end);
    }
    return selectedText();
}

void SyntaxEditor::insertAtCaret(const QString &text)
{
    const long caret = long(SendScintilla(SCI_GETCURRENTPOS));
    const QByteArray bytes = text.toUtf8();
    // Collapses a selection first, so its text stays in place instead of being replaced.
    SendScintilla(SCI_SETEMPTYSELECTION, caret);
    SendScintilla(SCI_INSERTTEXT, caret, bytes.constData());
    // Moves on by bytes, not characters: after "é" the caret advances by 2.
    SendScintilla(SCI_GOTOPOS, caret + long(bytes.size()));
}

void SyntaxEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // The handler runs on entering, on every move and on the drop, so it should be quick and
    // change nothing. Drags from the memo itself skip it and remain ordinary text moves.
    if (m_dropText && event->source() != this && !m_dropText(event->source(), event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void SyntaxEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dropText && event->source() != this && !m_dropText(event->source(), event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void SyntaxEditor::dropEvent(QDropEvent *event)
{
    const QString text =
        m_dropText && event->source() != this ? m_dropText(event->source(), event->mimeData()) : QString();
    if (text.isEmpty()) {
        QsciScintilla::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    insertAtCaret(text);
    // The drag began elsewhere, so the focus is fetched for typing to go on after the inserted
    // text.
    setFocus();
}
