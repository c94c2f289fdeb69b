// The order manager's order actions: new order, edit (a new version), copy, return, quick option change
// and delete, with the version upload.
#include "orders/TFOrderManager.h"

#include "exchange/TFServerGo.h"
#include "exchange/TableAnswer.h"
#include "orders/OrderCache.h"
#include "orders/OrderVersions.h"
#include "orders/editor/TFOrderManagerNew.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "ui_TFOrderManager.h"

#include <QDomDocument>
#include <QTableView>

namespace {

// The script that the three commands sent from here, ORDER_ADD, ORDER_VERSION_ADD and
// ORDER_DELETE, go to. Each transfer selects it once BeginTransfer has succeeded.
const QString kScript = QStringLiteral("sc_order_manager.php");

enum CopyAction { EditAction, CopyOrderAction, ReturnAction };

} // namespace

void TFOrderManager::buildOrderActions()
{
    // Starting a running timer begins its 300 ms again, so repeated edit requests within that span
    // open the editor once.
    TimerOrderEdit.setSingleShot(true);
    TimerOrderEdit.setInterval(300);
    connect(&TimerOrderEdit, &QTimer::timeout, this, &TFOrderManager::TimerOrderEditTimer);
    connect(ui->AOrderNew, &QAction::triggered, this, &TFOrderManager::AOrderNewExecute);
    connect(ui->AOrderEdit, &QAction::triggered, this, &TFOrderManager::AOrderEditExecute);
    connect(ui->AOrderCopy, &QAction::triggered, this, &TFOrderManager::AOrderCopyExecute);
    connect(ui->AOrderReturn, &QAction::triggered, this, &TFOrderManager::AOrderReturnExecute);
    connect(ui->AOrderDelete, &QAction::triggered, this, &TFOrderManager::AOrderDeleteExecute);
}

// The window is the editor's parent, so Qt deletes it with the window. One editor serves every
// order action, which is why editAndSend sets its fields anew before each showing.
TFOrderManagerNew *TFOrderManager::orderEditor()
{
    if (!m_editor)
        m_editor = new TFOrderManagerNew(this);
    return m_editor;
}

// Expects the scratch version to be filled already. A versionId above 0 names the version being
// edited, while 0 stands for a new order: editing version 40 of order 12 passes 12 and 40, copying
// it passes 12 and 0. It emits orderActionDone once, however many times the user tries, so callers
// must not emit it again after this call.
void TFOrderManager::editAndSend(qint64 orderId, qint64 versionId, const QString &code, const QDateTime &dateTime)
{
    TFOrderManagerNew *editor = orderEditor();
    bool sent = false;
    for (;;) {
        editor->OrderId = orderId;
        editor->VersionId = versionId;
        editor->OrderCode = code;
        editor->OrderDateTime = dateTime;
        editor->CurrentUserId = CurrentUserId;
        editor->StartPage = editor->page(StartPage == QLatin1String("TSStore") ? "TSStore" : "TSClient");
        // Leaving the editor without OK ends the loop with sent still false, as another turn only
        // follows a failed sending.
        if (ModalLayer::execDialog(editor) != QDialog::Accepted)
            break;
        // -1 means that no reset was asked for, and sendVersion then leaves reset_datetime out.
        // New orders and copies have versionId 0 and so always give -1.
        const int reset = versionId > 0 && editor->resetDateTime() ? editor->toDateTimeIndex() : -1;
        sent = sendVersion(versionId, editor->orderTransport(), reset);
        // The version stays in the scratch tables: the user may send it again.
        if (sent || LangMessage(LangMessages, QStringLiteral("VersionNotSent"), {}, windowTitle(),
                                ModalLayer::MbYesNo | ModalLayer::MbIconWarning, this) != ModalLayer::IdYes)
            break;
    }
    // The page chosen by a double click holds for one editing; the next action opens on the buyer
    // again.
    StartPage = QStringLiteral("TSClient");
    emit orderActionDone(sent);
}

void TFOrderManager::AOrderNewExecute()
{
    // A failed preparation still reports the end of the action, so whoever waits for
    // orderActionDone gets its answer.
    if (!DMMain || !OrderVersions::prepareNew(DMMain)) {
        emit orderActionDone(false);
        return;
    }
    editAndSend(0, 0, QString(), QDateTime::currentDateTime());
}

void TFOrderManager::AOrderEditExecute()
{
    if (!ui->AOrderEdit->isEnabled())
        return;
    // The order comes anew first, unless the user chose a version of it to edit.
    if (ui->DBCBAutoRefresh->isChecked() && !ui->DBVersion->view()->hasFocus())
        AOrderVersionGetExecute();
    // Nothing is copied yet. The order and version are read when the timer fires, so they are the
    // rows current at that moment.
    TimerOrderEdit.start();
}

void TFOrderManager::TimerOrderEditTimer()
{
    TimerOrderEdit.stop();
    copyCurrentVersion(EditAction);
}

void TFOrderManager::AOrderCopyExecute()
{
    if (ui->AOrderCopy->isEnabled())
        copyCurrentVersion(CopyOrderAction);
}

void TFOrderManager::AOrderReturnExecute()
{
    if (ui->AOrderReturn->isEnabled())
        copyCurrentVersion(ReturnAction);
}

// The shared path of edit, copy and return: it takes the ids of the current order and of the
// version selected under it, has that version copied to the scratch tables and opens the editor.
// Without an order or a version it returns with no signal, while a failed copy emits
// orderActionDone(false).
void TFOrderManager::copyCurrentVersion(int kind)
{
    // This comes before the checks and before any version field is read, so that the version taken
    // belongs to the current order.
    FDSVersion->followMaster();
    if (!DMMain || !FDSOrder->isActive() || FDSOrder->isEmpty() || !FDSVersion->isActive() || FDSVersion->isEmpty())
        return;
    OrderVersions::CopySource source;
    source.orderId = FDSOrder->value(QStringLiteral("ID")).toLongLong();
    source.versionId = FDSVersion->value(QStringLiteral("ID")).toLongLong();
    source.clientId = FDSVersion->value(QStringLiteral("CLIENT_ID"));
    const OrderVersions::CopyKind how = kind == EditAction        ? OrderVersions::CopyKind::Edit
                                        : kind == CopyOrderAction ? OrderVersions::CopyKind::Copy
                                                                  : OrderVersions::CopyKind::Return;
    if (!OrderVersions::prepareCopy(DMMain, how, source)) {
        emit orderActionDone(false);
        return;
    }
    if (kind == EditAction)
        editAndSend(source.orderId, source.versionId, FDSOrder->asString(QStringLiteral("CODE")),
                    FDSOrder->value(QStringLiteral("DATE_TIME")).toDateTime());
    else
        editAndSend(source.orderId, 0, QString(), QDateTime::currentDateTime());
}

// Changes one option without opening the editor. A picked option and a valueId found in
// FDSOptionName are required; locate also puts that list on the row from which the key, name and
// kind are read below.
void TFOrderManager::DBOrderColumns8UpdateData(const QVariant &valueId)
{
    const int option = keyOf(ui->DBLBOptionList);
    if (option < 1 || !DMMain || !FDSOrder->isActive() || FDSOrder->isEmpty() ||
        !FDSOptionName->locate(QStringLiteral("ID"), {valueId}))
        return;
    // The row shows the order's current version: that is the one changed.
    OrderVersions::CopySource source;
    source.orderId = FDSOrder->value(QStringLiteral("ID")).toLongLong();
    source.versionId = FDSOrder->value(QStringLiteral("VERSION_ID")).toLongLong();
    source.totalSum = FDSOrder->value(QStringLiteral("TOTAL_SUM"));
    // The buyer is looked up by the version's id, because FDSVersion may stand on another version
    // than the one the order row shows.
    source.clientId = DMMain->SingleValue(QStringLiteral("SELECT CLIENT_ID FROM ORDER_VERSION WHERE ID = :ID"),
                                          {{QStringLiteral("ID"), source.versionId}});
    if (source.clientId.toString().isEmpty())
        source.clientId = QVariant();
    // These values are read now and captured by copy, since the lists may stand on other rows when
    // the deferred call runs.
    const QString skey = FDSOptionName->asString(QStringLiteral("SKEY"));
    const QString name = FDSOptionName->asString(QStringLiteral("NAME"));
    const QString kind = FDSOptionName->asString(QStringLiteral("KIND_KEY"));
    // After the grid's edit has ended: the upload reads the list again.
    QTimer::singleShot(0, this, [this, source, option, valueId, skey, name, kind] {
        // Without a stored version there is nothing to copy: an empty version would become the current one.
        const bool hasVersion = source.versionId > 0;
        if (!hasVersion)
            LangMessage(LangMessages, QStringLiteral("NoCurrentVersion"), {}, windowTitle(),
                        ModalLayer::MbOk | ModalLayer::MbIconWarning, this);
        bool sent = false;
        // A missing version, a failed copy, a version without the option and a failed sending all
        // leave sent false, and so lead to the reload below.
        if (hasVersion && OrderVersions::prepareCopy(DMMain, OrderVersions::CopyKind::QuickChange, source)) {
            // A version without the option's row would go unchanged.
            if (OrderVersions::setOptionValue(DMMain, option, valueId, skey, name, kind))
                sent = sendVersion(source.versionId, QStringLiteral("kDefault"), -1);
            else
                LangMessage(LangMessages, QStringLiteral("OptionNotInVersion"), {}, windowTitle(),
                            ModalLayer::MbOk | ModalLayer::MbIconWarning, this);
        }
        // A change that did not reach the server shows the stored value again.
        if (!sent)
            reopenOrderSets(source.orderId);
        emit orderActionDone(sent);
    });
}

// Sends what the scratch tables hold; editedVersion 0 means a new order. True means that the
// server's answer to the version command could be parsed, even if the cache did not take it, so
// the caller does not offer the version again. Each return after BeginTransfer succeeds must be
// preceded by EndTransfer.
bool TFOrderManager::sendVersion(qint64 editedVersion, const QString &transport, int resetChoice)
{
    if (!FServerGo || !DMMain || !FServerGo->BeginTransfer(this))
        return false;
    FServerGo->SelectScript(kScript);
    qint64 order = OrderVersions::scratchOrderId(DMMain);
    // A new order is made once: a version sent again after a refusal goes to the order made before.
    if (editedVersion == 0 && order <= 0) {
        FServerGo->ClearParams();
        QDomDocument answer;
        if (!FServerGo->RunCommand(QStringLiteral("ORDER_ADD"), TFServerGo::RepeatOnNoAnswer) ||
            !TableAnswer::parse(FServerGo->AnswerText, &answer)) {
            FServerGo->EndTransfer(this);
            return false;
        }
        const OrderVersions::NewOrder made = OrderVersions::readNewOrder(answer);
        order = made.id;
        // The id is stored before the version is sent because a retry reads it through
        // scratchOrderId: with 57 stored here, the second try finds 57 and skips ORDER_ADD.
        if (order <= 0 || !OrderVersions::setScratchOrderId(DMMain, order) || !OrderVersions::listNewOrder(DMMain, made)) {
            FServerGo->EndTransfer(this);
            return false;
        }
    }
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("version_id"), QString::number(editedVersion));
    if (resetChoice >= 0)
        FServerGo->AddParam(QStringLiteral("reset_datetime"), QString::number(resetChoice));
    FServerGo->AddParam(QStringLiteral("order_transport"), transport);
    OrderVersions::addVersionBody(FServerGo);
    QDomDocument answer;
    const bool sent = FServerGo->RunCommand(QStringLiteral("ORDER_VERSION_ADD"), TFServerGo::RepeatOnNoAnswer) &&
                      TableAnswer::parse(FServerGo->AnswerText, &answer);
    OrderVersions::VersionResult result;
    bool versionCached = false;
    bool rowsCached = false;
    if (sent) {
        result = OrderVersions::readVersionResult(answer);
        // Both parts are stored while the transfer is still open, and the second is tried even
        // when the first fails. Only the first decides whether the order may point at the new
        // version.
        versionCached = OrderVersions::storeVersionAnswer(FServerGo, answer, true);
        rowsCached = OrderVersions::storeVersionAnswer(FServerGo, answer, false);
    }
    FServerGo->EndTransfer(this);
    if (!sent) {
        // The list is read again after a failure too, since ORDER_ADD may already have added a new
        // order to it.
        reopenOrderSets(order);
        return false;
    }
    if (!result.message.isEmpty())
        ModalLayer::messageBox(this, result.message, windowTitle(), ModalLayer::MbOk | ModalLayer::MbIconWarning);
    // The order points at the new version only once the cache holds it.
    if (result.stored && result.versionId > 0 && versionCached)
        versionCached = OrderVersions::setOrderVersion(DMMain, order, result.versionId,
                                                       resetChoice >= 0 ? result.versionTime : QDateTime());
    // The server has the version either way: sending it again would make another.
    if (!versionCached || !rowsCached)
        LangMessage(LangMessages, QStringLiteral("VersionNotCached"), {}, windowTitle(),
                    ModalLayer::MbOk | ModalLayer::MbIconWarning, this);
    reopenOrderSets(order);
    return true;
}

void TFOrderManager::AOrderDeleteExecute()
{
    if (!ui->AOrderDelete->isEnabled() || !FServerGo || !DMMain)
        return;
    DBGrid *grid = ui->DBOrder;
    // With nothing selected the current order is meant. Selecting its row lets the code below work
    // from the selection alone, and shows the user what the question is about.
    if (grid->selectedCount() == 0)
        grid->setSelected(FDSOrder->bookmark(), true);
    if (LangMessage(LangMessages, QStringLiteral("SureOrderDelete"), {}, windowTitle(), ModalLayer::MbDestructiveWarning,
                    this) != ModalLayer::IdYes)
        return;
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    const QList<FbDataSet::Bookmark> rows = grid->selectedRows();
    FServerGo->ReportProgress(2, rows.size(), QStringLiteral("DoData"));
    FServerGo->ClearParams();
    QList<qint64> ids;
    const int idField = FDSOrder->fieldIndex(QStringLiteral("ID"));
    for (FbDataSet::Bookmark b : rows) {
        // A negative row means that the bookmark has no row in the list, so there is no order id
        // to read.
        const int r = FDSOrder->rowOfBookmark(b);
        if (r < 0)
            continue;
        const qint64 id = FDSOrder->valueAt(r, idField).toLongLong();
        // A list with goods names shows an order once per line: it is named once.
        if (ids.contains(id))
            continue;
        // Parameters are numbered by the distinct orders found so far: rows of orders 12, 12 and
        // 15 send 0 = 12 and 1 = 15.
        FServerGo->AddParam(QString::number(ids.size()), QString::number(id));
        ids << id;
        FServerGo->ReportProgress(7);
    }
    const bool ok = FServerGo->RunCommand(QStringLiteral("ORDER_DELETE"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
    if (ok) {
        // The cache loses the orders only after the server's command succeeded; after a failure
        // the list and the selection stay as they were.
        OrderCache::removeOrders(DMMain->FIBDatabase, DMMain->FIBTransactionUpDate, ids);
        grid->clearSelectedRows();
        reopenOrderSets();
    }
    emit orderActionDone(ok);
}
