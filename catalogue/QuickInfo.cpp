/*
 * Adds, renames and deletes info fields on the server at the user's request. Each function first
 * asks, through the shared name dialog or a delete question, and then hands a command with its
 * parameters to QuickTopics::runCommand, which does the locking and sending. A cancelled question
 * returns false before anything is sent.
 */
#include "catalogue/QuickInfo.h"

#include "catalogue/QuickTopics.h"
#include "catalogue/info/TFInfoNameEdit.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"

#include <QWidget>

namespace QuickInfo {

namespace {

const QString kScript = QStringLiteral("sc_user_frame.php");

// The name and type dialog over the window; false when cancelled.
bool ask(QWidget *window, QString *name, bool withType, QString *typeKey)
{
    // The dialog is created on first use and then shared by later calls, so the name and the type
    // switch are set again each time.
    if (!FInfoNameEdit)
        FInfoNameEdit = new TFInfoNameEdit(window);
    FInfoNameEdit->setName(*name);
    FInfoNameEdit->setTypeEnabled(withType);
    if (ModalLayer::execDialog(FInfoNameEdit) != QDialog::Accepted)
        return false;
    *name = FInfoNameEdit->name();
    // A rename passes null here and gets no type back.
    if (typeKey)
        *typeKey = FInfoNameEdit->typeKey();
    return true;
}

} // namespace

bool addField(QWidget *window, const QStringList &messages, qint64 parentId)
{
    QString name;
    QString type;
    // The && keeps a cancelled dialog from reaching the server.
    return ask(window, &name, true, &type) &&
           QuickTopics::runCommand(window, messages, kScript, QStringLiteral("ADD_FAST_INFO"),
                                   {{QStringLiteral("parent_id"), QString::number(parentId)},
                                    {QStringLiteral("name"), name},
                                    {QStringLiteral("type_key"), type}});
}

bool rename(QWidget *window, const QStringList &messages, qint64 infoId, const QString &oldName)
{
    // A copy is edited, so the dialog opens with the old name. Accepting it unchanged still sends
    // the command.
    QString name = oldName;
    return ask(window, &name, false, nullptr) &&
           QuickTopics::runCommand(window, messages, kScript, QStringLiteral("RENAME_FAST_INFO"),
                                   {{QStringLiteral("info_id"), QString::number(infoId)}, {QStringLiteral("name"), name}});
}

bool remove(QWidget *window, const QStringList &messages, qint64 infoId, const QString &name)
{
    // Only the No answer stops the delete.
    if (LangMessage(messages, QStringLiteral("SureInfoDel"), {name}, window->windowTitle(),
                    ModalLayer::MbDestructiveWarning, window) == ModalLayer::IdNo)
        return false;
    return QuickTopics::runCommand(window, messages, kScript, QStringLiteral("DELETE_FAST_INFO"),
                                   {{QStringLiteral("info_id"), QString::number(infoId)}});
}

} // namespace QuickInfo
