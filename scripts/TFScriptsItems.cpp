// The scripts window's items on the server: templates, template files, PHP pages and modules, HTML pages,
// pictures and picture folders added, renamed and removed, each by one command followed by the tree in the
// same transfer; and the modules' output cache cleared.
#include "scripts/TFScripts.h"

#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/ScriptKinds.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/items/ScriptItemRules.h"
#include "scripts/items/TFScriptsFile.h"
#include "scripts/items/TFScriptsHTML.h"
#include "scripts/items/TFScriptsImage.h"
#include "scripts/items/TFScriptsPHP.h"
#include "scripts/items/TFScriptsTempl.h"
#include "shell/LanguageSet.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

#include <QFileDialog>
#include <QTreeWidgetItem>

using ScriptKinds::bareName;

namespace {

// Empty for a null node and for one at the top level, so callers need no check of their own.
QString parentCaption(const QTreeWidgetItem *node)
{
    return node && node->parent() ? node->parent()->text(0) : QString();
}

// For an HTML page the parent is its template and the grandparent the script both belong to, which
// is how the HTML commands fill their parameters.
QString grandparentCaption(const QTreeWidgetItem *node)
{
    return node && node->parent() ? parentCaption(node->parent()) : QString();
}

// Counts the ancestors: 0 at the top level, 2 for a node with a parent and a grandparent. A null
// node gives 0 as well. The PHP commands derive their type from this number.
int depthOf(const QTreeWidgetItem *node)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

// Creates the dialog on first use and stores it through the reference, so later calls get the same
// object and their parent argument has no effect. Since it is reused, it keeps the settings of its
// last use, and callers set again what matters to them.
template<class Dialog> Dialog *dialog(Dialog *&global, QWidget *parent)
{
    if (!global)
        global = new Dialog(parent);
    return global;
}

} // namespace

// The common path of the item commands: one transfer carries the change and then the reloaded
// tree, from which the window is rebuilt. True means that both commands succeeded and the tree was
// applied. After the rebuild callers should look nodes up again instead of using those they held
// before.
bool TFScripts::runItemCommand(const QString &command, const QList<QPair<QString, QString>> &params,
                               const QString &dataFile, QTreeWidgetItem *selectFirst)
{
    // A transfer that did not begin is not ended either; from here on, EndTransfer() is reached on
    // success and on failure.
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FServerGo->ClearParams();
    // Parameters left from an earlier command would otherwise go along with this one.
    for (const auto &[name, value] : params)
        FServerGo->AddParam(name, value);
    if (!dataFile.isEmpty())
        FServerGo->SetDataFile(dataFile);
    // The tree is asked for only when the change itself succeeded, since && stops at the first
    // failure.
    bool ok = FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer) &&
              FServerGo->RunCommand(QStringLiteral("LOAD_SCRIPTS_TREE"), TFServerGo::RepeatOnNoAnswer);
    // Copied before the transfer ends. It holds the answer of the last command, the tree, and is
    // used only when both succeeded.
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(this);
    if (!ok)
        return false;
    // Set just for the rebuild and cleared right after it, so no pointer to a node of the old tree
    // is kept.
    m_selectBeforeRebuild = selectFirst;
    ok = ApplyTreeAnswer(answer);
    m_selectBeforeRebuild = nullptr;
    // Sent with the outcome of applying the tree; a failed transfer has returned earlier without
    // this signal.
    emit treeLoaded(ok);
    return ok;
}

// The name works both ways: what it holds is offered in the dialog, and the accepted text replaces
// it. On cancel it stays unchanged and the result is false.
bool TFScripts::askName(NameDialog *dialog, QString *name)
{
    dialog->setName(*name);
    if (ModalLayer::execDialog(dialog) != QDialog::Accepted)
        return false;
    *name = dialog->name();
    return true;
}

// Anything but Yes counts as a refusal. The remove handlers test this last, so nobody is asked
// about an item that cannot be removed.
bool TFScripts::askRemove(const QString &key, const QString &name)
{
    return LangMessage(LangMessages, key, {name}, windowTitle(), 52, this) == ModalLayer::IdYes;
}

// Searches by caption because the command has rebuilt the tree, and pointers from before are of no
// use. Without a match the selection stays as it is.
void TFScripts::selectAfterCommand(const QString &caption, QTreeWidgetItem *below)
{
    if (QTreeWidgetItem *node = ScriptsTreeFill::findCaption(ui->TVScripts, caption, below))
        ui->TVScripts->setCurrentItem(node);
}

// Like the other handlers, it tests its action first, as it can also be reached by a direct call.
// The test stands before the dialog, so a disabled action does not open it.
void TFScripts::AItemTemplAddExecute()
{
    QString name;
    if (!action("AItemTemplAdd")->isEnabled() || !askName(dialog(FScriptsTempl, this), &name))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_TEMPLATE_ADD"), {{QStringLiteral("template"), name}});
}

void TFScripts::AItemTemplRenameExecute()
{
    QTreeWidgetItem *node = selectedNode();
    // The question about unsaved work comes before the name dialog, and declining it ends the
    // rename with nothing sent.
    if (!action("AItemTemplRename")->isEnabled() || !node || !ConfirmSaveBeforeRename(true))
        return;
    const QString caption = node->text(0);
    QString name = caption;
    if (!askName(dialog(FScriptsTempl, this), &name))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_TEMPLATE_RENAME"),
                   {{QStringLiteral("was_template"), caption}, {QStringLiteral("new_template"), name}});
}

void TFScripts::AItemTemplRemoveExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemTemplRemove")->isEnabled() || !node || !askRemove(QStringLiteral("TemplRemove"), node->text(0)))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_TEMPLATE_REMOVE"), {{QStringLiteral("template"), node->text(0)}});
}

void TFScripts::AItemFileAddExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemFileAdd")->isEnabled() || !node)
        return;
    TFScriptsFile *d = dialog(FScriptsFile, this);
    // The dialog is shared with the rename, which may have left another extension chosen.
    d->setExtensionIndex(0);
    QString name;
    if (!askName(d, &name))
        return;
    // The dialog gives name and extension apart: news with .css becomes news.css, which is sent
    // below the template's caption and then used to find the new node.
    const QString file = name + d->extension();
    if (runItemCommand(QStringLiteral("SCRIPTS_FILE_ADD"),
                       {{QStringLiteral("filename"), node->text(0) + QLatin1Char('/') + file}}))
        selectAfterCommand(file);
}

void TFScripts::AItemFileRenameExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemFileRename")->isEnabled() || !node || !ConfirmSaveBeforeRename(false))
        return;
    const QString caption = node->text(0);
    const QString parent = parentCaption(node);
    TFScriptsFile *d = dialog(FScriptsFile, this);
    // The node's picture tells its file type: StyleSheet gives index 0, the next picture 1. The
    // dialog's extensions must therefore stay in the same order as those kinds.
    d->setExtensionIndex(TreeNodeImage(node) - ScriptKinds::StyleSheet);
    // The part before the first dot, so main.css offers main; the extension is chosen separately
    // and joined on again below.
    QString name = caption.section(QLatin1Char('.'), 0, 0);
    if (!askName(d, &name))
        return;
    // Old and new name carry the same parent, so a rename cannot move the file to another
    // template.
    runItemCommand(QStringLiteral("SCRIPTS_FILE_RENAME"),
                   {{QStringLiteral("was_filename"), parent + QLatin1Char('/') + caption},
                    {QStringLiteral("new_filename"), parent + QLatin1Char('/') + name + d->extension()}});
}

void TFScripts::AItemFileRemoveExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemFileRemove")->isEnabled() || !node || !askRemove(QStringLiteral("FileRemove"), node->text(0)))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_FILE_REMOVE"),
                   {{QStringLiteral("filename"), parentCaption(node) + QLatin1Char('/') + node->text(0)}});
}

// Unlike the other add commands for files and pages, this one works with no node selected;
// ModuleFlag is then false.
void TFScripts::AItemPHPAddExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemPHPAdd")->isEnabled())
        return;
    TFScriptsPHP *d = dialog(FScriptsPHP, this);
    // Has to be switched on here, because the rename switches it off on the same dialog.
    d->setTypeEnabled(true);
    d->ModuleFlag = node ? ScriptItemRules::addsModule(placeOf(node)) : false;
    QString name;
    if (!askName(d, &name))
        return;
    // The name travels without its extension, while the tree shows it with one, hence the .php
    // added for the search.
    if (runItemCommand(QStringLiteral("SCRIPTS_PHP_ADD"),
                       {{QStringLiteral("type"), QString::number(d->typeIndex())}, {QStringLiteral("phpfile"), name}}))
        selectAfterCommand(name + QStringLiteral(".php"));
}

void TFScripts::AItemPHPRenameExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemPHPRename")->isEnabled() || !node || !ConfirmSaveBeforeRename(true))
        return;
    const int depth = depthOf(node);
    const QString was = bareName(node->text(0));
    TFScriptsPHP *d = dialog(FScriptsPHP, this);
    d->setTypeEnabled(false);
    // The place in the tree settles the type, so the user cannot change it: depth 1 is sent as
    // type 0, depth 2 as type 1 with ModuleFlag set.
    d->ModuleFlag = depth >= 2;
    QString name = was;
    if (!askName(d, &name))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_PHP_RENAME"), {{QStringLiteral("type"), QString::number(depth - 1)},
                                                          {QStringLiteral("was_phpfile"), was},
                                                          {QStringLiteral("new_phpfile"), name}});
}

void TFScripts::AItemPHPRemoveExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemPHPRemove")->isEnabled() || !node || !askRemove(QStringLiteral("PHPRemove"), node->text(0)))
        return;
    // The type comes from the depth as in the rename. The parent is handed over as the node to
    // select before the rebuild, since the removed one will not come back.
    runItemCommand(QStringLiteral("SCRIPTS_PHP_REMOVE"),
                   {{QStringLiteral("type"), QString::number(depthOf(node) - 1)},
                    {QStringLiteral("phpfile"), bareName(node->text(0))}},
                   QString(), node->parent());
}

// The selected node is the template and its parent the script, one level higher than in the rename
// and remove, where the page itself is selected.
void TFScripts::AItemHTMLAddExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemHTMLAdd")->isEnabled() || !node)
        return;
    QString name;
    if (!askName(dialog(FScriptsHTML, this), &name))
        return;
    if (runItemCommand(QStringLiteral("SCRIPTS_HTML_ADD"), {{QStringLiteral("template"), node->text(0)},
                                                            {QStringLiteral("script"), bareName(parentCaption(node))},
                                                            {QStringLiteral("htmlfile"), name}})) {
        // The selection is asked for anew because the tree was rebuilt. Searching only below it
        // keeps a page of the same name under another template from being picked.
        if (QTreeWidgetItem *templ = selectedNode())
            selectAfterCommand(name + QStringLiteral(".htm"), templ);
    }
}

// Template and script are sent along with the names because a page is identified by all three:
// list.htm under main under index.php sends main, index and list.
void TFScripts::AItemHTMLRenameExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemHTMLRename")->isEnabled() || !node || !ConfirmSaveBeforeRename(false))
        return;
    const QString was = bareName(node->text(0));
    QString name = was;
    if (!askName(dialog(FScriptsHTML, this), &name))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_HTML_RENAME"),
                   {{QStringLiteral("template"), parentCaption(node)},
                    {QStringLiteral("script"), bareName(grandparentCaption(node))},
                    {QStringLiteral("was_htmlfile"), was},
                    {QStringLiteral("new_htmlfile"), name}});
}

void TFScripts::AItemHTMLRemoveExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemHTMLRemove")->isEnabled() || !node || !askRemove(QStringLiteral("HTMLRemove"), node->text(0)))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_HTML_REMOVE"),
                   {{QStringLiteral("template"), parentCaption(node)},
                    {QStringLiteral("script"), bareName(grandparentCaption(node))},
                    {QStringLiteral("htmlfile"), bareName(node->text(0))}},
                   QString(), node->parent());
}

// The image commands take their paths from the database row, not from the captions, so locateRow()
// must succeed before PATH is read.
void TFScripts::AItemImageAddExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemImageAdd")->isEnabled() || !node || !locateRow(TreeNodeId(node)))
        return;
    const QString folder = FDSScripts->asString(QStringLiteral("PATH"));
    QFileDialog pick(this);
    pick.setObjectName(QStringLiteral("ODImage"));
    pick.setFileMode(QFileDialog::ExistingFile);
    pick.setNameFilter(QStringLiteral("*.* (*)"));
    // Keeps the picker a Qt window of its own instead of the platform's, so it runs through
    // execDialog() like the other dialogs.
    pick.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalLayer::execDialog(&pick) != QDialog::Accepted || pick.selectedFiles().isEmpty())
        return;
    // The picture goes as the transfer's data file, with only its target folder as a parameter.
    // The picker allows a single file, so the first is the only one.
    runItemCommand(QStringLiteral("SCRIPTS_IMAGE_ADD"), {{QStringLiteral("folder"), folder}},
                   pick.selectedFiles().first());
}

void TFScripts::AItemImageRenameExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemImageRename")->isEnabled() || !node || !locateRow(TreeNodeId(node)))
        return;
    // Copied before the dialog opens, so it surely belongs to the row just located.
    const QString path = FDSScripts->asString(QStringLiteral("PATH"));
    QString name = node->text(0);
    if (!askName(dialog(FScriptsImage, this), &name))
        return;
    // The old picture is named by its full path, the new one by its name alone.
    runItemCommand(QStringLiteral("SCRIPTS_IMAGE_RENAME"),
                   {{QStringLiteral("image"), path}, {QStringLiteral("new_name"), name}});
}

void TFScripts::AItemImageRemoveExecute()
{
    QTreeWidgetItem *node = selectedNode();
    // The row is located before the question, so a node without one ends here unasked; the PATH
    // sent below is that row's.
    if (!action("AItemImageRemove")->isEnabled() || !node || !locateRow(TreeNodeId(node)) ||
        !askRemove(QStringLiteral("ImageRemove"), node->text(0)))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_IMAGE_REMOVE"),
                   {{QStringLiteral("image"), FDSScripts->asString(QStringLiteral("PATH"))}});
}

void TFScripts::AItemImageDirAddExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemImageDirAdd")->isEnabled() || !node || !locateRow(TreeNodeId(node)))
        return;
    const QString path = FDSScripts->asString(QStringLiteral("PATH"));
    QString name;
    if (!askName(dialog(FScriptsImage, this), &name))
        return;
    // The new folder is sent as a full path: images and the name icons give images/icons. The
    // rename below sends the new name alone.
    runItemCommand(QStringLiteral("SCRIPTS_IMAGE_DIR_ADD"), {{QStringLiteral("folder"), path + QLatin1Char('/') + name}});
}

void TFScripts::AItemImageDirRenameExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("AItemImageDirRename")->isEnabled() || !node || !locateRow(TreeNodeId(node)))
        return;
    const QString path = FDSScripts->asString(QStringLiteral("PATH"));
    // The current caption is offered as the starting text, whereas adding a folder starts from an
    // empty one.
    QString name = node->text(0);
    if (!askName(dialog(FScriptsImage, this), &name))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_IMAGE_DIR_RENAME"),
                   {{QStringLiteral("folder"), path}, {QStringLiteral("new_name"), name}});
}

void TFScripts::AItemImageDirRemoveExecute()
{
    QTreeWidgetItem *node = selectedNode();
    // As with a single picture, a node without a row is left before anyone is asked.
    if (!action("AItemImageDirRemove")->isEnabled() || !node || !locateRow(TreeNodeId(node)) ||
        !askRemove(QStringLiteral("ImageDirRemove"), node->text(0)))
        return;
    runItemCommand(QStringLiteral("SCRIPTS_IMAGE_DIR_REMOVE"),
                   {{QStringLiteral("folder"), FDSScripts->asString(QStringLiteral("PATH"))}});
}

void TFScripts::ACacheClearExecute()
{
    // The order counts: the question comes before BeginTransfer(), so no transfer stands open
    // while the user decides, and once it has begun the method runs through to EndTransfer().
    if (LangMessage(LangMessages, QStringLiteral("SureClearCache"), {}, windowTitle(), 36, this) != ModalLayer::IdYes ||
        !FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FServerGo->ClearParams();
    // The word all stands where ACacheClearModuleExecute() sends one module's caption.
    FServerGo->AddParam(QStringLiteral("type"), QStringLiteral("all"));
    FServerGo->RunCommand(QStringLiteral("SCRIPTS_CAHCE_CLEAR"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
}

// Clears the cache of the selected module only, without a question. It uses its own short transfer
// instead of runItemCommand(), as the tree does not change and need not be loaded again.
void TFScripts::ACacheClearModuleExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!action("ACacheClearModule")->isEnabled() || !node || !FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("type"), node->text(0));
    FServerGo->RunCommand(QStringLiteral("SCRIPTS_CAHCE_CLEAR"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
}
