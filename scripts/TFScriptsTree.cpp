// The scripts window's tree: loading it from the server, rebuilding it from SCRIPTS, and what a node
// change shows.
#include "scripts/TFScripts.h"

#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/editor/SyntaxManager.h"
#include "scripts/ScriptKinds.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/ScriptsTreeStore.h"
#include "scripts/doc/TFScriptsDoc.h"
#include "scripts/items/ScriptItemRules.h"
#include "shell/LanguageSet.h"
#include "shell/ShopSettings.h"
#include "shell/TextRoutines.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

#include <QTabBar>

namespace {

// The longest list of dropped files a warning names; the rest are counted.
constexpr int kNamedFiles = 20;

} // namespace

// A name with no text in the language set is shown as it stands, so a group never gets an empty
// caption.
QString TFScripts::groupCaption(const QString &name) const
{
    const QString text = LangText(LangMessages, name);
    return text.isEmpty() ? name : text;
}

QTreeWidgetItem *TFScripts::selectedNode() const
{
    return ui->TVScripts->currentItem();
}

// 0 stands for "no row", whether the dataset is closed or open and empty. Callers comparing ids
// must therefore rule out 0, as locateRow() does.
qint64 TFScripts::currentId() const
{
    return FDSScripts->isActive() && !FDSScripts->isEmpty() ? FDSScripts->value(QStringLiteral("ID")).toLongLong()
                                                             : 0;
}

int TFScripts::currentKind() const
{
    return FDSScripts->isActive() && !FDSScripts->isEmpty() ? FDSScripts->asInt(QStringLiteral("KIND")) : -1;
}

// Makes the row of this id the dataset's current one. A row already open is kept without a new
// read; otherwise the dataset is closed and opened again with the new ID. False means either that
// the close was refused, with the old row still open, or that the open gave no row.
bool TFScripts::locateRow(qint64 id)
{
    if (FDSScripts->isActive() && currentId() == id && id != 0)
        return true;
    if (FDSScripts->isActive() && !FDSScripts->close())
        return false;
    FDSScripts->setParam(QStringLiteral("ID"), id);
    return FDSScripts->open() && !FDSScripts->isEmpty();
}

// Does nothing unless the scripts page is in front and the gateway grants the transfer. Once
// BeginTransfer() has succeeded, the path always runs through EndTransfer(), and treeLoaded is
// emitted only for a transfer that was begun.
void TFScripts::AScriptsRefreshExecute()
{
    if (ui->PCMain->currentWidget() != ui->TSScripts || !FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    const bool ok = FServerGo->RunCommand(QStringLiteral("LOAD_SCRIPTS_TREE"), TFServerGo::RepeatOnNoAnswer);
    // The answer is copied out before the transfer ends, so the parsing below does not depend on
    // the gateway's own text.
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(this);
    // A refused list has been shown by the gateway: the tree stays as it was.
    const bool applied = ok && ApplyTreeAnswer(answer);
    emit treeLoaded(applied);
}

// Order matters here: the answer is parsed first, so a bad one changes nothing; then the editor
// and the row are let go, the user is told of changed files the new list lacks, and only then is
// SCRIPTS written. True only when the new list was stored.
bool TFScripts::ApplyTreeAnswer(const QString &answer)
{
    ScriptTreeAnswer tree;
    if (!ScriptsTreeStore::parse(answer, &tree)) {
        LangMessage(LangMessages, QStringLiteral("WrongAnswer"), {CutWithEllipsis(answer, 200)}, windowTitle(), 16,
                    this);
        return false;
    }
    // Runs while the dataset still has the edited row, which the next step closes.
    SyntaxMemoExit();
    if (FDSScripts->isActive() && !FDSScripts->close())
        return false;
    // Asked before store() runs, because afterwards SCRIPTS may no longer hold the rows to compare
    // with.
    const QStringList gone = ScriptsTreeStore::goneChangedFiles(DMMain->FIBDatabase, DMMain->FIBTransaction, tree);
    if (!gone.isEmpty()) {
        // With 23 files the first 20 are named and the added line counts 23 - 20 = 3.
        QStringList named = gone.mid(0, kNamedFiles);
        if (gone.size() > kNamedFiles)
            named << FormatMessage(LangText(LangMessages, QStringLiteral("MoreFiles")), {gone.size() - kNamedFiles});
        LangMessage(LangMessages, QStringLiteral("ChangedFilesGone"), {named.join(QLatin1Char('\n'))}, windowTitle(),
                    48, this);
    }
    const bool unicode = ShopSettings::isTrue(shopSetting(QStringLiteral("AutoUnicode"), QStringLiteral("False")));
    QSet<qint64> changed;
    const bool stored = ScriptsTreeStore::store(DMMain->FIBDatabase, tree, unicode, &changed);
    // The row and the tree show what SCRIPTS holds now, loaded or as it was.
    m_editorId = 0;
    // Opening with ID 0 drops the former row. Without this, locateRow() could find the same id
    // still open and show its values from before the load.
    FDSScripts->setParam(QStringLiteral("ID"), 0);
    FDSScripts->open();
    // After a successful store the rows come from the answer and the set of changed ids; after a
    // failed one they are read back from the database.
    if (stored) {
        DBNick = tree.dbNick;
        rebuildTree(ScriptsTreeFill::rowsOf(tree, changed));
    } else {
        AScriptsTreeExecute();
    }
    return stored;
}

void TFScripts::AScriptsTreeExecute()
{
    std::vector<ScriptsTreeFill::Row> rows;
    // A failed read has been reported: the tree stays as it was.
    if (ScriptsTreeFill::readRows(*DMMain->QSelect, &rows))
        rebuildTree(rows);
}

// Replaces the nodes while keeping the tree's remembered state. While m_rebuilding is set,
// TVScriptsChange() returns at once, so the selection changes caused by filling and restoring load
// no scripts; one call at the end shows the node finally selected.
void TFScripts::rebuildTree(const std::vector<ScriptsTreeFill::Row> &rows)
{
    QTreeWidget *tree = ui->TVScripts;
    m_rebuilding = true;
    // Made current before the state is taken, so remember() sees this node as the selected one.
    if (m_selectBeforeRebuild)
        tree->setCurrentItem(m_selectBeforeRebuild);
    const ScriptsTreeFill::State state = ScriptsTreeFill::remember(tree);
    // Cleared before the tree is filled anew, so the pointer cannot outlive the node it was taken
    // from.
    m_editorNode = nullptr;
    StyleList.clear();
    const ScriptsTreeFill::Result filled =
        ScriptsTreeFill::fill(rows, tree, [this](const QString &name) { return groupCaption(name); });
    StyleList = filled.styleSheets;
    fillStyleList();
    ScriptsTreeFill::restore(tree, state);
    m_rebuilding = false;
    // The flag has to be down by now, or this call would return without showing anything.
    TVScriptsChange();
}

// Settles the node being left, while its row is still open. Includes and tables are stored only if
// that row is the one in the editor and is marked as changed; pending edits are posted for any
// open row.
void TFScripts::TVScriptsChanging()
{
    SyntaxMemoExit();
    if (FDSScripts->isActive() && currentId() == m_editorId && FDSScripts->asInt(QStringLiteral("WAS_CHANGE")) != 0)
        storeIncludesAndTables();
    if (FDSScripts->isActive())
        FDSScripts->postPending();
}

// Describes a node by its position. Depth counts the parents, so a top-level node has 0 and a
// child of its child has 2; the index is the place among siblings, taken from the tree itself when
// there is no parent. The node must not be null.
ScriptNodePlace TFScripts::placeOf(const QTreeWidgetItem *node) const
{
    ScriptNodePlace place;
    place.kind = TreeNodeImage(node);
    place.image = place.kind;
    place.caption = node->text(0);
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++place.depth;
    place.index = node->parent() ? node->parent()->indexOfChild(const_cast<QTreeWidgetItem *>(node))
                                 : node->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(node));
    return place;
}

// Each action in the table is set on or off at every call, so nothing carries over from the node
// shown before. Without a node the rules get a null pointer, not the empty place, which is there
// only to avoid calling placeOf() on null.
void TFScripts::enableItemActions(const QTreeWidgetItem *node)
{
    const ScriptNodePlace place = node ? placeOf(node) : ScriptNodePlace();
    const ScriptItemActions a = ScriptItemRules::actionsFor(node ? &place : nullptr);
    const QList<QPair<const char *, bool>> states = {
        {"AItemTempl", a.templ()},         {"AItemTemplAdd", a.templAdd},         {"AItemTemplRename", a.templRename},
        {"AItemTemplRemove", a.templRemove}, {"AItemFile", a.file()},            {"AItemFileAdd", a.fileAdd},
        {"AItemFileRename", a.fileRename}, {"AItemFileRemove", a.fileRemove},     {"AItemPHP", a.php()},
        {"AItemPHPAdd", a.phpAdd},         {"AItemPHPRename", a.phpRename},       {"AItemPHPRemove", a.phpRemove},
        {"AItemHTML", a.html()},           {"AItemHTMLAdd", a.htmlAdd},           {"AItemHTMLRename", a.htmlRename},
        {"AItemHTMLRemove", a.htmlRemove}, {"AItemImage", a.image()},             {"AItemImageAdd", a.imageAdd},
        {"AItemImageRename", a.imageRename}, {"AItemImageRemove", a.imageRemove}, {"AItemImageDirAdd", a.imageDirAdd},
        {"AItemImageDirRename", a.imageDirRename}, {"AItemImageDirRemove", a.imageDirRemove},
    };
    for (const auto &[name, on] : states)
        action(name)->setEnabled(on);
}

// The module panels need a PHP kind below level 1, so the call with -1 and 0 hides them by its
// level alone. DBEParamInfo looks at the kind only and may be enabled while its panel is hidden.
void TFScripts::showModulePanel(int kind, int level)
{
    const bool module = ScriptKinds::isPhp(kind) && level > 1;
    ui->PUnitParams->setVisible(module);
    ui->PScriptInfo->setVisible(module);
    ui->DBEParamInfo->setEnabled(kind == ScriptKinds::Module);
    ui->GBCache->setVisible(module && kind == ScriptKinds::Module);
    action("ACacheClearModule")->setEnabled(module && kind == ScriptKinds::Module);
    action("AContentEncoder")->setEnabled(module);
    action("AContentFromOriginal")->setEnabled(module);
}

void TFScripts::setNodeBold(QTreeWidgetItem *node, bool bold)
{
    if (!node)
        return;
    // A copy of the node's own font is changed, so its other font settings stay.
    QFont font = node->font(0);
    if (font.bold() == bold)
        return;
    font.setBold(bold);
    node->setFont(0, font);
}

// Everything that depends on a script is switched off first and switched on again only as far as
// the node's row allows. The early returns thus leave no action of the former script enabled.
void TFScripts::TVScriptsChange()
{
    if (m_rebuilding)
        return;
    action("ASaveAllFiles")->setEnabled(true);
    action("ASaveAndPreview")->setEnabled(true);
    for (const char *name : {"AContentRefresh", "ASaveCurrentFile", "ASetAsNoChange", "AContentLoadFile",
                             "AContentUndo", "AContentRedo", "AFileTabAdd"})
        action(name)->setEnabled(false);
    ui->SyntaxMemo->setEnabled(false);
    enableItemActions(nullptr);
    action("AContentHTMLEdit")->setEnabled(false);
    enableCompletion(-1);
    // Must come before locateRow(), which may close the row the editor's text belongs to.
    SyntaxMemoExit();
    QTreeWidgetItem *node = selectedNode();
    if (!node) {
        clearEditor();
        showModulePanel(-1, 0);
        return;
    }
    // Focus moves to the tree only in the active window, so a change made in the background does
    // not pull it over.
    if (!ui->TVScripts->hasFocus() && isActiveWindow())
        ui->TVScripts->setFocus();
    const qint64 id = TreeNodeId(node);
    // A node without a row still gets its item actions, since these follow from its place in the
    // tree and not from SCRIPTS.
    if (!locateRow(id)) {
        clearEditor();
        showModulePanel(-1, 0);
        enableItemActions(node);
        return;
    }
    const int kind = FDSScripts->asInt(QStringLiteral("KIND"));
    const int level = FDSScripts->asInt(QStringLiteral("TLEVEL"));
    const QString path = FDSScripts->asString(QStringLiteral("PATH"));
    showInTabs(path, node->text(0), kind);
    if (ScriptKinds::isEditable(kind)) {
        for (const char *name : {"AContentRefresh", "ASaveCurrentFile", "ASetAsNoChange", "AContentLoadFile"})
            action(name)->setEnabled(true);
        action("AFileTabAdd")->setEnabled(TCFiles->currentIndex() == 0);
        ui->SyntaxMemo->setEnabled(true);
        // The lexicon's looks of the lexer (the options edit them) over its highlighting.
        if (DMMain)
            DMMain->SyntaxManager->apply(ui->SyntaxMemo, ScriptKinds::lexerName(kind));
        else
            SyntaxLexers::apply(ui->SyntaxMemo, ScriptKinds::lexerName(kind));
        const QString text = FDSScripts->asString(QStringLiteral("CONTENT"));
        showText(text, FDSScripts->asString(QStringLiteral("SAVE_STATE")).toInt());
        // TVScriptsChanging() compares this id with the open row, so it is set only once the row's
        // text is in the editor.
        m_editorId = id;
        m_editorNode = node;
        // No stored text means the content is asked for now. A script that is really empty is
        // therefore refreshed each time it is selected.
        if (text.isEmpty())
            AContentRefreshExecute();
    } else {
        clearEditor();
    }
    showModulePanel(kind, level);
    if (ScriptKinds::isPhp(kind) && level > 1) {
        LoadIncludes();
        LoadTables();
    }
    showPagePanel(node, kind, level);
    enableCompletion(kind);
    action("AContentHTMLEdit")->setEnabled(kind == ScriptKinds::HtmlPage);
    enableItemActions(node);
    rebuildStructure();
    // The help window exists only after its first use; if it is visible, the new kind also repeats
    // its search.
    if (FScriptsDoc)
        FScriptsDoc->setKind(helpKind());
}

void TFScripts::ACtrlRExecute()
{
    if (ui->PCMain->currentWidget() == ui->TSScripts)
        AContentRefreshExecute();
    else if (ui->PCMain->currentWidget() == ui->TSPreview && EWBPreview)
        EWBPreview->reload();
    else if (ui->PCMain->currentWidget() == ui->TSSQL)
        ATablesRefreshExecute();
}
