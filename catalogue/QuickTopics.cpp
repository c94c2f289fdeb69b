/*
 * Runs topic changes on the server and keeps a topic tree's selection and actions in step with
 * them. The OnTree functions take the current node, ask the user, send the command through
 * runCommand, then call the caller's refresh. runCommand brackets the command with a transfer and
 * a table lock, and both must be closed again on the way out. The lock, its release and the
 * warning about a failed release share one name, that of the command.
 */
#include "catalogue/QuickTopics.h"

#include "catalogue/TFTopicNameEdit.h"
#include "exchange/TFServerGo.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

namespace QuickTopics {

namespace {

bool run(QWidget *window, const QStringList &messages, const QString &command, const Params &params)
{
    return runCommand(window, messages, QStringLiteral("sc_universal.php"), command, params);
}

} // namespace

// Returns false only when the transfer or the lock could not be had, so nothing was sent. After
// that it returns true, even if the command was refused or the lock was not released, and callers
// go on to refresh.
bool runCommand(QWidget *window, const QStringList &messages, const QString &script, const QString &command,
                const Params &params)
{
    if (!FServerGo || !FServerGo->BeginTransfer(window))
        return false;
    if (!FServerGo->LockTables(command, TFServerGo::RepeatOnNoAnswer)) {
        // The transfer has already begun, so it must be ended on this path too.
        FServerGo->EndTransfer(window);
        return false;
    }
    FServerGo->SelectScript(script);
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoData"));
    // Clears parameters left from earlier calls, which would otherwise travel with this command.
    FServerGo->ClearParams();
    for (const auto &[name, value] : params)
        FServerGo->AddParam(name, value);
    // The result is not examined, so the lock is released whatever the server answered.
    FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer);
    const bool released = releaseLock(command);
    FServerGo->EndTransfer(window);
    // The warning waits until the transfer has ended.
    if (!released)
        reportNotReleased(window, messages, command);
    return true;
}

// Opens the node with this ID and selects its first child, or the node itself when it has no
// children. An unknown ID leaves the selection alone.
void selectFirstChild(QTreeWidget *tree, qint64 parentId)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) != parentId)
            continue;
        (*it)->setExpanded(true);
        tree->setCurrentItem((*it)->childCount() > 0 ? (*it)->child(0) : *it);
        return;
    }
}

// A top-level node has no parent, so the selection then stays where it is.
void selectParent(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (node && node->parent())
        tree->setCurrentItem(node->parent());
}

// Adding needs just a node. Renaming needs one with the hidden goods image, and removing also
// needs it to have no children.
void enableActions(QTreeWidgetItem *node, QAction *addSub, QAction *edit, QAction *remove)
{
    const bool hiddenGoods = node && TreeNodeImage(node) == HiddenGoodsTopicImage;
    addSub->setEnabled(node != nullptr);
    edit->setEnabled(hiddenGoods);
    remove->setEnabled(hiddenGoods && node->childCount() == 0);
}

void enableActions(QTreeWidget *tree, QAction *add, QAction *rename, QAction *remove)
{
    enableActions(tree->currentItem(), add, rename, remove);
}

bool addOnTree(QWidget *window, const QStringList &messages, QTreeWidget *tree, const std::function<void()> &refresh)
{
    QTreeWidgetItem *node = tree->currentItem();
    if (!node)
        return false;
    // The ID is kept instead of the node, because refresh may rebuild the tree and leave the
    // pointer dangling.
    const qint64 parent = TreeNodeId(node);
    if (!addSubtopic(window, messages, parent))
        return false;
    refresh();
    selectFirstChild(tree, parent);
    return true;
}

bool renameOnTree(QWidget *window, const QStringList &messages, QTreeWidget *tree, const std::function<void()> &refresh)
{
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || !rename(window, messages, TreeNodeId(node), node->text(0)))
        return false;
    refresh();
    return true;
}

bool removeOnTree(QWidget *window, const QStringList &messages, QTreeWidget *tree, const std::function<void()> &refresh)
{
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || !remove(window, messages, TreeNodeId(node), node->text(0)))
        return false;
    // The selection moves to the parent before the refresh, while the node still exists, so the
    // refresh does not start from a deleted topic.
    selectParent(tree, node);
    refresh();
    return true;
}

// Tries up to ReleaseAttempts times and stops at the first success. Without FServerGo the loop
// never runs and the answer is false.
bool releaseLock(const QString &name)
{
    bool released = false;
    for (int attempt = 0; FServerGo && attempt < ReleaseAttempts && !released; ++attempt)
        released = FServerGo->UnlockTables(name, TFServerGo::RepeatOnNoAnswer);
    return released;
}

void reportNotReleased(QWidget *window, const QStringList &messages, const QString &name)
{
    // The lock stays until it expires or is released in the lock status window.
    LangMessage(messages, QStringLiteral("LockNotReleased"), {name}, window->windowTitle(),
                ModalLayer::MbOk | ModalLayer::MbIconWarning, window);
}

// The name is written back only when the dialog is accepted, so a cancel leaves the caller's text
// unchanged.
bool askName(QWidget *window, QString *name)
{
    if (!FTopicNameEdit)
        FTopicNameEdit = new TFTopicNameEdit(window);
    FTopicNameEdit->setName(*name);
    if (ModalLayer::execDialog(FTopicNameEdit) != QDialog::Accepted)
        return false;
    *name = FTopicNameEdit->name();
    return true;
}

bool addSubtopic(QWidget *window, const QStringList &messages, qint64 parentId)
{
    QString name;
    return askName(window, &name) &&
           run(window, messages, QStringLiteral("ADD_FAST_TOPIC"),
               {{QStringLiteral("parent_id"), QString::number(parentId)}, {QStringLiteral("name"), name}});
}

bool rename(QWidget *window, const QStringList &messages, qint64 topicId, const QString &oldName)
{
    QString name = oldName;
    return askName(window, &name) &&
           run(window, messages, QStringLiteral("RENAME_FAST_TOPIC"),
               {{QStringLiteral("topic_id"), QString::number(topicId)}, {QStringLiteral("name"), name}});
}

// Any answer other than No sends the delete.
bool remove(QWidget *window, const QStringList &messages, qint64 topicId, const QString &name)
{
    if (LangMessage(messages, QStringLiteral("SureTopicDel"), {name}, window->windowTitle(),
                    ModalLayer::MbDestructiveWarning, window) == ModalLayer::IdNo)
        return false;
    return run(window, messages, QStringLiteral("DELETE_FAST_TOPIC"),
               {{QStringLiteral("topic_id"), QString::number(topicId)}});
}

bool refreshCopy(QWidget *window)
{
    if (!FServerGo || !FServerGo->BeginTransfer(window))
        return false;
    // The result is held so that the transfer is ended whether or not the tables arrived.
    const bool done = FServerGo->GetTables(window, QStringLiteral("GET_SELECT_TOPIC"), QString(), 0);
    FServerGo->EndTransfer(window);
    return done;
}

} // namespace QuickTopics
