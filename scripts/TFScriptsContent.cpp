// The scripts window's texts: the editor and the row, the change marks, loading a file from the server and
// saving files to it.
#include "scripts/TFScripts.h"

#include "content/files/TextFileText.h"
#include "exchange/TFServerGo.h"
#include "exchange/XmlElement.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/ScriptKinds.h"
#include "scripts/ScriptRow.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

#include <QFile>
#include <QFileDialog>
#include <QTreeWidgetItemIterator>

namespace {

// Used when the shop's settings hold no EncodeLockKey. saveFiles refuses to send a file that
// contains the key unless the save encodes it.
const QString kDefaultLockKey = QStringLiteral("ionCube Loader");

} // namespace

// Replaces the editor's text without counting as an edit: setText emits its change signal before
// it returns, and m_loadingText makes SyntaxMemoChange ignore it. The undo actions are therefore
// updated here by hand.
void TFScripts::showText(const QString &text, int topLine)
{
    m_loadingText = true;
    ui->SyntaxMemo->setText(text);
    const int lines = ui->SyntaxMemo->lines();
    ui->SyntaxMemo->setFirstVisibleLine(qBound(0, topLine, qMax(0, lines - 1)));
    // Without this, Undo could bring the previous file's text back into the current file.
    ui->SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_loadingText = false;
    updateUndoActions();
}

// The row is let go before the text is emptied. With m_editorId at 0, SyntaxMemoExit can't write
// the empty text over the file's content, and showText turns Undo and Redo off.
void TFScripts::clearEditor()
{
    m_editorId = 0;
    m_editorNode = nullptr;
    showText(QString(), 0);
    ui->SyntaxMemo->setEnabled(false);
}

// The enabled state set here is also the guard that the undo and redo handlers test, so it must be
// brought up to date after each change of text or row.
void TFScripts::updateUndoActions()
{
    const bool editing = m_editorId != 0;
    action("AContentUndo")->setEnabled(editing && ui->SyntaxMemo->isUndoAvailable());
    action("AContentRedo")->setEnabled(editing && ui->SyntaxMemo->isRedoAvailable());
}

void TFScripts::SyntaxMemoExit()
{
    // The text may go only into the row it was loaded from. If the dataset already stands on
    // another row, nothing is written; whoever moves to another file must call this before moving.
    if (m_editorId == 0 || !FDSScripts->isActive() || currentId() != m_editorId)
        return;
    const QString text = ui->SyntaxMemo->text();
    const QString top = QString::number(ui->SyntaxMemo->firstVisibleLine());
    // Leaving an untouched text writes nothing. A row in edit is posted even if text and top line
    // are the same, so that values pending in its other fields are stored with it.
    if (FDSScripts->asString(QStringLiteral("CONTENT")) == text &&
        FDSScripts->asString(QStringLiteral("SAVE_STATE")) == top && FDSScripts->state() == FbDataSet::dsBrowse)
        return;
    FDSScripts->setValue(QStringLiteral("CONTENT"), text);
    FDSScripts->setValue(QStringLiteral("SAVE_STATE"), top);
    FDSScripts->post();
}

// Runs on each change of the text but sets only the mark; the text itself reaches the row in
// SyntaxMemoExit.
void TFScripts::SyntaxMemoChange()
{
    if (m_loadingText || m_editorId == 0)
        return;
    markChanged(true);
    updateUndoActions();
}

void TFScripts::markChanged(bool post)
{
    if (m_editorId == 0 || currentId() != m_editorId)
        return;
    setNodeBold(m_editorNode, true);
    // Only the first change after a load or save writes the mark, so typing on doesn't post the
    // row with every key.
    if (FDSScripts->asInt(QStringLiteral("WAS_CHANGE")) == 0) {
        FDSScripts->setValue(QStringLiteral("WAS_CHANGE"), 1);
        // A field being typed into stays in its edit: a post would show the row again under the user's caret.
        if (post)
            FDSScripts->post();
    }
}

// Drops the mark but keeps the edited text, which is stored first. A save of all files then passes
// this one over, because it selects by WAS_CHANGE.
void TFScripts::ASetAsNoChangeExecute()
{
    if (!action("ASetAsNoChange")->isEnabled() || m_editorId == 0)
        return;
    SyntaxMemoExit();
    setNodeBold(m_editorNode, false);
    FDSScripts->setValue(QStringLiteral("WAS_CHANGE"), 0);
    FDSScripts->post();
}

void TFScripts::AContentUndoExecute()
{
    if (action("AContentUndo")->isEnabled())
        ui->SyntaxMemo->undo();
    updateUndoActions();
}

void TFScripts::AContentRedoExecute()
{
    if (action("AContentRedo")->isEnabled())
        ui->SyntaxMemo->redo();
    updateUndoActions();
}

void TFScripts::ANotPrintedExecute()
{
    const bool on = action("ANotPrinted")->isChecked();
    ui->SyntaxMemo->setWhitespaceVisibility(on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    ui->SyntaxMemo->setEolVisibility(on);
}

void TFScripts::AContentLoadFileExecute()
{
    if (!action("AContentLoadFile")->isEnabled() || m_editorId == 0)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ODContent"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.* (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    QFile f(file);
    TextFileText text;
    // The connection's code page is used for decoding, or windows-1251 when there are no
    // connection parameters yet.
    const QByteArray codePage = FConnectParam ? FConnectParam->params().codePage.toLatin1() : QByteArray("windows-1251");
    // A file that can't be opened and one that can't be decoded end alike, with the editor's text
    // untouched.
    if (!f.open(QIODevice::ReadOnly) || !TextFileText::decode(f.readAll(), codePage, &text)) {
        LangMessage(LangMessages, QStringLiteral("FileNotText"), {file}, windowTitle(), 16, this);
        return;
    }
    // Replaced as typing would: the change can be undone and marks the file.
    ui->SyntaxMemo->selectAll();
    ui->SyntaxMemo->replaceSelectedText(text.text);
    ui->SyntaxMemo->setCursorPosition(0, 0);
    markChanged(true);
    SyntaxMemoExit();
}

// Replaces the current file's text and module data with the server's. contentLoaded is emitted
// only once a transfer has begun; the returns before that, such as the user's refusal, emit
// nothing.
void TFScripts::AContentRefreshExecute()
{
    if (!action("AContentRefresh")->isEnabled() || m_editorId == 0 || !FServerGo)
        return;
    // Brings the local edits into the row first, so they are kept if the user refuses or the
    // transfer fails.
    SyntaxMemoExit();
    const int kind = FDSScripts->asInt(QStringLiteral("KIND"));
    const QString path = FDSScripts->asString(QStringLiteral("PATH"));
    if (FDSScripts->asInt(QStringLiteral("WAS_CHANGE")) > 0 &&
        LangMessage(LangMessages, QStringLiteral("ClearContent"), {FDSScripts->asString(QStringLiteral("NAME"))},
                    windowTitle(), 52, this) != ModalLayer::IdYes)
        return;
    const QString command = ScriptKinds::loadCommand(kind);
    // The order matters: BeginTransfer is tried only for a kind that has a load command, so this
    // return never leaves a transfer open.
    if (command.isEmpty() || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("path"), path);
    if (ui->DBCBUnicode->isChecked())
        FServerGo->AddParam(QStringLiteral("unicode"), QStringLiteral("true"));
    const bool ok = FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer);
    // The answer is copied before the transfer ends, and the transfer is ended before any message
    // or early return.
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(this);
    if (!ok) {
        emit contentLoaded(false);
        return;
    }
    // This answer is a plain word and not a file, so it is tested before parsing.
    if (answer == QLatin1String("WRONG_PATH")) {
        LangMessage(LangMessages, QStringLiteral("WrongPath"), {path}, windowTitle(), 16, this);
        emit contentLoaded(false);
        return;
    }
    ScriptFileAnswer file;
    if (!ScriptFileAnswer::parse(answer, &file)) {
        LangMessage(LangMessages, QStringLiteral("WrongAnswer"), {CutWithEllipsis(answer, 200)}, windowTitle(), 16,
                    this);
        emit contentLoaded(false);
        return;
    }
    // The values below must go into the row of the editor's file, so the dataset is put back on
    // it. If that row is gone, editor and table stay as they are.
    if (!locateRow(m_editorId)) {
        emit contentLoaded(false);
        return;
    }
    showText(file.text, 0);
    FDSScripts->setValue(QStringLiteral("CONTENT"), file.text);
    // The answer names its values like the columns but in lower case: UNIT_INFO is filled from
    // "unit_info".
    for (const char *name : {"UNIT_INFO", "PARAM_INFO", "TABLE_INFO", "ORIGINAL", "INCLUDES"})
        FDSScripts->setValue(QLatin1String(name), file.value(QString::fromLatin1(name).toLower()));
    FDSScripts->setValue(QStringLiteral("CACHE_ON"), file.number(QStringLiteral("cache_on"), 1));
    FDSScripts->setValue(QStringLiteral("CACHE_TIME"), file.number(QStringLiteral("cache_time"), 0));
    FDSScripts->setValue(QStringLiteral("SAVE_STATE"), QStringLiteral("0"));
    FDSScripts->setValue(QStringLiteral("WAS_CHANGE"), 0);
    const bool posted = FDSScripts->post();
    setNodeBold(m_editorNode, false);
    // The module panel's lists are made from the fields just replaced, so they are loaded again
    // after the post.
    if (modulePanelShown()) {
        LoadIncludes();
        LoadTables();
    }
    emit contentLoaded(posted);
}

void TFScripts::ASaveCurrentFileExecute()
{
    if (!action("ASaveCurrentFile")->isEnabled())
        return;
    // AContentSaveExecute reads both flags, so each save action has to set both; otherwise the
    // choice of an earlier action would still apply.
    m_saveAll = false;
    m_encode = false;
    AContentSaveExecute();
}

void TFScripts::ASaveAllFilesExecute()
{
    if (!action("ASaveAllFiles")->isEnabled())
        return;
    m_saveAll = true;
    m_encode = false;
    AContentSaveExecute();
}

bool TFScripts::AContentSaveExecute()
{
    // Saving reads the table and not the fields on screen, so a value still being edited has to be
    // posted first.
    if (FDSScripts->isActive())
        FDSScripts->postPending();
    return saveFiles(m_saveAll, m_encode);
}

// Sends rows from the table, which is why the editor's text and the module lists are stored first.
// Each file is a request of its own within one transfer, and the marks are cleared only after
// every request has succeeded.
bool TFScripts::saveFiles(bool all, bool encode)
{
    SyntaxMemoExit();
    storeIncludesAndTables();
    if (!FServerGo || !DMMain || (!all && m_editorId == 0))
        return false;
    // Encoding works on the editor's file alone, so it is refused together with all. It runs
    // before BeginTransfer, so a failed encoder leaves no transfer to close.
    if (encode && (all || !archiveAndEncode()))
        return false;
    if (!FServerGo->BeginTransfer(this))
        return false;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FbQuery &select = *DMMain->QSelect;
    if (all) {
        select.setSql(QStringLiteral("SELECT * FROM SCRIPTS WHERE WAS_CHANGE > 0 ORDER BY ABSINDEX"));
    } else {
        // The current file is sent whether or not it is marked as changed.
        select.setSql(QStringLiteral("SELECT * FROM SCRIPTS WHERE ID = :ID"));
        select.setParam(QStringLiteral("ID"), m_editorId);
    }
    // The rows are read completely before the first request, so the loop doesn't depend on QSelect
    // staying open.
    const QList<ScriptRow> rows = ScriptRow::readAll(select);
    const QString lockKey = shopSetting(QStringLiteral("EncodeLockKey"), kDefaultLockKey);
    for (const ScriptRow &row : rows) {
        // Checked file by file as the loop goes: if the second of three rows holds the key, the
        // first has already been sent, the third is not, and all three keep their marks.
        if (!encode && row.holdsLockKey(lockKey)) {
            FServerGo->EndTransfer(this);
            LangMessage(LangMessages, QStringLiteral("EncodeStop"), {row.name}, windowTitle(), 48, this);
            return false;
        }
        const QString command = ScriptKinds::saveCommand(row.kind);
        if (command.isEmpty()) {
            FServerGo->EndTransfer(this);
            return false;
        }
        FServerGo->BeginXml();
        row.fillFileElement(FServerGo->RootNode()->appendChild(QStringLiteral("FILE")), encode);
        FServerGo->EndXml();
        if (!FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer)) {
            FServerGo->EndTransfer(this);
            // Every mark stays: the files before this one were stored, but nothing says which.
            LangMessage(LangMessages, QStringLiteral("SaveStopped"), {row.name, row.path}, windowTitle(), 48, this);
            return false;
        }
    }
    FServerGo->EndTransfer(this);
    if (all) {
        // One statement clears the marks behind the dataset's back, so FDSScripts is refreshed to
        // show them. The bold is then taken from every node without looking up which files were
        // sent.
        DMMain->QAutoCommit->setSql(QStringLiteral("UPDATE SCRIPTS SET WAS_CHANGE = 0 WHERE WAS_CHANGE > 0"));
        DMMain->QAutoCommit->exec();
        FDSScripts->refresh();
        for (QTreeWidgetItemIterator it(ui->TVScripts); *it; ++it)
            setNodeBold(*it, false);
    } else if (locateRow(m_editorId)) {
        FDSScripts->setValue(QStringLiteral("WAS_CHANGE"), 0);
        FDSScripts->post();
        setNodeBold(m_editorNode, false);
    }
    return true;
}

// Stores the editor's text, then asks only if something is marked as changed; with no changes it
// returns true without a question. It calls saveFiles directly, so the choice kept in m_saveAll
// and m_encode stays as the last save action left it.
bool TFScripts::ConfirmSaveBeforeRename(bool all)
{
    SyntaxMemoExit();
    if (all) {
        if (DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS WHERE WAS_CHANGE > 0")).toInt() == 0)
            return true;
        if (LangMessage(LangMessages, QStringLiteral("SaveAllContentBefore"), {}, windowTitle(), 49, this) !=
            ModalLayer::IdOk)
            return false;
        return saveFiles(true, false);
    }
    if (m_editorId == 0 || FDSScripts->asInt(QStringLiteral("WAS_CHANGE")) <= 0)
        return true;
    if (LangMessage(LangMessages, QStringLiteral("SaveContentBefore"), {FDSScripts->asString(QStringLiteral("NAME"))},
                    windowTitle(), 49, this) != ModalLayer::IdOk)
        return false;
    return saveFiles(false, false);
}
