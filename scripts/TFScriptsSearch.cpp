// The scripts window's find and replace in the edited text (the search panel PSearch).
#include "scripts/TFScripts.h"

#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/editor/TFDialogReplace.h"
#include "shell/LanguageSet.h"
#include "ui_TFScripts.h"

namespace {

// Where the replace question shows, from the caret.
constexpr int kReplaceAbove = 140;
constexpr int kReplaceRight = 40;

} // namespace

void TFScripts::resetSearchPanel()
{
    ui->PSearch->hide();
    action("AContentSearch")->setChecked(false);
    ui->DBESearch->clear();
    ui->DBEReplace->clear();
    ui->DBCBCaseSansitive->setChecked(false);
    ui->DBCBReplace->setChecked(false);
    ui->BContentSearch->setText(LangText(LangMessages, QStringLiteral("DoSearch")));
    // Without this the next click would go on with the old m_findText instead of reading the
    // cleared field.
    m_searchPrimed = false;
}

void TFScripts::AContentSearchExecute()
{
    const bool show = action("AContentSearch")->isChecked();
    ui->PSearch->setVisible(show);
    if (!show) {
        // The site search's hits go with the panel they were asked from.
        showSearchHits(false);
        return;
    }
    const QString selected = ui->SyntaxMemo->selectedText();
    // A selection within one line becomes the search text; one that spans lines is passed over and
    // the earlier text stays.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        ui->DBESearch->setText(selected);
    ui->DBESearch->setFocus();
    ui->DBESearch->selectAll();
}

void TFScripts::searchTextChanged()
{
    // The next click then reads the text and the case option again and starts from the caret.
    m_searchPrimed = false;
}

bool TFScripts::findNext()
{
    SyntaxEditor *memo = ui->SyntaxMemo;
    // Scintilla counts positions and lengths in bytes, so the text is searched as UTF-8 and
    // find.size() is its byte length: "é" counts as 2.
    const QByteArray find = m_findText.toUtf8();
    if (find.isEmpty())
        return false;
    // From the end of the selection (the last match) on to the end of the text.
    const long from = long(memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    const long end = long(memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // The search runs on the target, not on the selection, so a failed search leaves the last
    // match selected.
    memo->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, from);
    memo->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, end);
    memo->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, m_findCase ? QsciScintillaBase::SCFIND_MATCHCASE : 0);
    const long found = long(memo->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, find.size(), find.constData()));
    if (found < 0)
        return false;
    const long foundEnd = long(memo->SendScintilla(QsciScintillaBase::SCI_GETTARGETEND));
    // The selection carries the search on: with a match at 10 to 14 selected, the next call starts
    // at 14.
    memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, found, foundEnd);
    memo->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    return true;
}

void TFScripts::showReplaceDialog()
{
    if (!FDialogReplace)
        FDialogReplace = new TFDialogReplace(this);
    SyntaxEditor *memo = ui->SyntaxMemo;
    const long caret = long(memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const int x = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, caret));
    const int y = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret));
    // The caret's point is relative to the viewport: for a caret at (100, 200) the point (140, 60)
    // is taken and turned into screen coordinates.
    FDialogReplace->placeAt(memo->viewport()->mapToGlobal(QPoint(x + kReplaceRight, y - kReplaceAbove)));
}

void TFScripts::BContentSearchClick()
{
    if (m_editorId == 0 || !ui->SyntaxMemo->isEnabled())
        return;
    SyntaxEditor *memo = ui->SyntaxMemo;
    // While m_searchPrimed is set, further clicks go on with the text and case taken at the first
    // click.
    if (!m_searchPrimed) {
        m_findText = ui->DBESearch->text();
        m_findCase = ui->DBCBCaseSansitive->isChecked();
        m_searchPrimed = !m_findText.isEmpty();
        if (!m_searchPrimed)
            return;
        // A new search starts at the caret.
        const long caret = long(memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        memo->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, caret);
    }
    bool cancelled = false;
    if (!ui->DBCBReplace->isChecked()) {
        if (findNext())
            return;
    } else {
        const QString replacement = ui->DBEReplace->text();
        // After a replacement the caret stands behind the new text, so replacing "a" by "aa" does
        // not find its own result again. No leaves the match and goes on; an answer other than Yes
        // or No ends the loop.
        while (findNext()) {
            showReplaceDialog();
            const int answer = ModalLayer::execDialog(FDialogReplace);
            if (answer == ModalLayer::IdYes) {
                // Replaced as typing would: the file is marked and the change can be undone.
                memo->setFocus();
                memo->replaceSelectedText(replacement);
                markChanged(true);
            } else if (answer != ModalLayer::IdNo) {
                cancelled = true;
                break;
            }
        }
    }
    // Reached when there is no further match or the question was cancelled, so the next click
    // starts a new search. A cancel leaves the match selected and shows no closing message.
    m_searchPrimed = false;
    if (cancelled)
        return;
    const long caret = long(memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    memo->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, caret);
    LangMessage(LangMessages, QStringLiteral("SearchFinal"), {m_findText}, windowTitle(), 64, this);
}
