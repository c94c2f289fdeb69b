#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The quick changes of the shop's info field tree that the user frame offers beside its info tree: each runs
// at once on the server ("sc_user_frame.php") between LockTables and UnlockTables of its own name, as the
// quick topic commands do (QuickTopics::runCommand). The window's language set holds "SureInfoDel" and
// "LockNotReleased"; the window brings its copy up to date afterwards (its reference refresh).
namespace QuickInfo {

// Each asks first (the name and type dialog, or the delete question) and answers whether the command went to
// the server; a refused command counts as sent (the follow-up runs).
bool addField(QWidget *window, const QStringList &messages, qint64 parentId);
// A rename keeps the field's type: the type is neither offered nor sent.
bool rename(QWidget *window, const QStringList &messages, qint64 infoId, const QString &oldName);
bool remove(QWidget *window, const QStringList &messages, qint64 infoId, const QString &name);

} // namespace QuickInfo
