#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The quick changes of the shop's topic tree that the goods windows offer beside their topic trees (the topic
// picker, the user frame, the price manager, the control store): each runs at once on the server
// ("sc_universal.php") between LockTables and UnlockTables of its own name. The window's language set holds
// "SureTopicDel" and "LockNotReleased"; the window brings its tree up to date afterwards (refreshCopy, then
// its fill from CUT_TOPIC).
namespace QuickTopics {

// A command's parameters, in the order they are sent.
using Params = QList<QPair<QString, QString>>;

// How often the release of a command's lock is tried before the user is told it stays.
constexpr int ReleaseAttempts = 3;

// The topic name dialog over the window, starting with *name; false when cancelled.
bool askName(QWidget *window, QString *name);
// Each asks first (a name, or the delete question) and answers whether the command went to the server.
bool addSubtopic(QWidget *window, const QStringList &messages, qint64 parentId);
bool rename(QWidget *window, const QStringList &messages, qint64 topicId, const QString &oldName);
bool remove(QWidget *window, const QStringList &messages, qint64 topicId, const QString &name);
// One quick command on the script: the transfer, LockTables of the command's name, the command, the bounded
// release and "LockNotReleased". False when the gateway was busy or the lock was not taken: then nothing was
// sent and no follow-up runs; true once the command went out, whatever the server answered (the gateway
// showed a refusal), so the caller's follow-up runs. The quick info commands of the user frame use it too.
bool runCommand(QWidget *window, const QStringList &messages, const QString &script, const QString &command,
                const Params &params);
// The follow-ups the trees share: after an add the parent node (found again by its id, the tree was filled
// anew) opens and its first child is selected; before a delete's refresh the parent is selected.
void selectFirstChild(QTreeWidget *tree, qint64 parentId);
void selectParent(QTreeWidget *tree, QTreeWidgetItem *node);
// The topic actions as a topic tree's change sets them: a subtopic under any node; a new name and (without
// subtopics) the delete only for a goods topic hidden from the site (image 4), the only kind made here.
void enableActions(QTreeWidgetItem *node, QAction *addSub, QAction *edit, QAction *remove);
// Gives back a server lock taken with LockTables, inside the transfer that took it: tried ReleaseAttempts
// times; false when the server never confirmed it (also for the user frame's IMPORT_GOODS and MERGE_TABLES).
bool releaseLock(const QString &name);
// "LockNotReleased" for a lock that releaseLock could not give back, after the transfer ended.
void reportNotReleased(QWidget *window, const QStringList &messages, const QString &name);
// enableActions for the tree's current node.
void enableActions(QTreeWidget *tree, QAction *add, QAction *rename, QAction *remove);
// Each works on the tree's current node (nothing without one) and, once the command went to the server
// (refused there or not), calls refresh: the window fetches CUT_TOPIC again and refills the tree. Adding
// then opens the parent and selects its first child; deleting selects the parent before the refresh.
bool addOnTree(QWidget *window, const QStringList &messages, QTreeWidget *tree, const std::function<void()> &refresh);
bool renameOnTree(QWidget *window, const QStringList &messages, QTreeWidget *tree, const std::function<void()> &refresh);
bool removeOnTree(QWidget *window, const QStringList &messages, QTreeWidget *tree, const std::function<void()> &refresh);
// CUT_TOPIC fetched again ("GET_SELECT_TOPIC"); a failed download leaves it as it was.
bool refreshCopy(QWidget *window);

} // namespace QuickTopics
