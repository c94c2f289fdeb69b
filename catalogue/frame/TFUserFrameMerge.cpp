// Publishing the user frame: the server merges the frame's new info values and its changed goods into the
// shop's, in slices of StoreMergeRows goods, under the sender's lock "MERGE_TABLES"; each answer's ids and
// edit times are written back in a transaction of their own, so a run that stops keeps only whole slices.
#include "catalogue/QuickTopics.h"
#include "catalogue/frame/FrameQueries.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/TFUserFrameInfo.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"
#include "ui_TFUserFrame.h"

#include <QDomDocument>

namespace {

// Taking and releasing the lock both use this constant. If the two names differed, the lock taken
// for a merge would not be the one released.
const QString kLock = QStringLiteral("MERGE_TABLES");


} // namespace

void TFUserFrame::setUpMerge()
{
    connect(ui->AMergeStore, &QAction::triggered, this, &TFUserFrame::AMergeStoreExecute);
    connect(ui->AMergeStoreExit, &QAction::triggered, this, &TFUserFrame::AMergeStoreExitExecute);
    connect(ui->AMergeStoreUnBlock, &QAction::triggered, this, &TFUserFrame::AMergeStoreUnBlockExecute);
    connect(ui->BMergeStore, &QPushButton::clicked, this, &TFUserFrame::AMergeStoreExecute);
    // The button differs from the action of the same name in one step: it records CloseSent before
    // starting the merge and exit.
    connect(ui->BMergeStoreExit, &QPushButton::clicked, this, [this] {
        setCloseResult(CloseSent);
        AMergeStoreExitExecute();
    });
}

// Applies the server's last answer to the local database. The root's first TABLE element holds one
// child per row, and attributes and params are parallel lists: attributes.at(a) feeds the SQL
// parameter params.at(a). A row with base_id="57" and id="12" thus runs the update with BASE_ID 57
// and ID 12. An answer that is not valid XML returns false before any transaction starts.
bool TFUserFrame::writeBack(const QString &sql, const QStringList &attributes, const QStringList &params)
{
    QDomDocument doc;
    if (!doc.setContent(FServerGo->AnswerText))
        return false;
    // Without a TABLE element the list is empty, so the loop does nothing and the outcome is that
    // of committing no changes.
    const QDomNodeList rows = doc.documentElement().firstChildElement(QStringLiteral("TABLE")).childNodes();
    UpdateWork work(DMMain, QStringLiteral("USER_FRAME_MERGE"));
    FbQuery *update = work.prepare(sql);
    ui->QPBProgress->setRange(0, int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QDomElement row = rows.at(i).toElement();
        QVariantMap values;
        for (int a = 0; a < attributes.size(); ++a) {
            const QString text = row.attribute(attributes.at(a));
            // Only EDIT_TIME is read as a date and time. Other values are taken as whole numbers,
            // so a missing or non-numeric attribute becomes 0.
            if (params.at(a) == QLatin1String("EDIT_TIME"))
                values.insert(params.at(a), QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            else
                values.insert(params.at(a), text.toLongLong());
        }
        work.run(update, values);
        ui->QPBProgress->setValue(i + 1);
    }
    // All rows of one answer share this commit, which is what makes a slice whole or absent.
    return work.commit();
}

// Runs in a fixed order: checks and questions, transfer and lock, info values, the goods list, the
// goods in slices, then clearing the change marks. Up to the lock a plain return is enough. Once
// the lock is held, each way out passes through AMergeStoreUnBlockExecute, and a new early return
// must do the same or the lock stays taken.
void TFUserFrame::AMergeStoreExecute()
{
    // Reset first, so that any early return reads as not done to AMergeStoreExitExecute.
    MergeDone = false;
    // Pending edits are posted first because the counts below query the table and would miss a row
    // still being edited.
    if (!editable() || !FDSStore->postPending())
        return;
    if (FrameQueries::count(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE was_update = 1")) == 0) {
        LangMessage(LangMessages, QStringLiteral("EmptyUpdate"), {}, windowTitle(), 64, this);
        return;
    }
    // The flag is cleared just before BAcceptClick() and read just after, so it speaks for this
    // run alone. The merge goes on only if that step succeeded and was not abandoned.
    ImportAbandoned = false;
    BAcceptClick();
    if (!FServerGo || !FServerGo->Success || ImportAbandoned)
        return;
    // Asked after the accept step, so it counts the marks as they stand then. It also comes before
    // the transfer and the lock, so a refusal leaves nothing to undo.
    if (FrameQueries::count(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE was_update = 1 AND was_edit = 1")) > 0 &&
        LangMessage(LangMessages, QStringLiteral("UserEditLose"), {}, windowTitle(), 49, this) != ModalLayer::IdOk)
        return;
    if (!FServerGo->BeginTransfer(this))
        return;
    if (!FServerGo->LockTables(kLock, 0)) {
        // The lock was not obtained, so only the transfer is ended and no release is tried.
        FServerGo->EndTransfer(this);
        return;
    }
    FServerGo->SelectScript(QStringLiteral("sc_user_frame.php"));
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoMergeInfoValue"));
    FServerGo->ClearParams();
    // writeBack() reads the answer of the command just run, so it must follow it directly and only
    // on success. It commits by itself: the values keep their new ids even if the goods fail
    // later.
    if (!FServerGo->RunCommand(QStringLiteral("MERGE_INFO_VALUE"), TFServerGo::RepeatOnNoAnswer) ||
        !writeBack(QStringLiteral("UPDATE u_info_value SET base_id = :BASE_ID WHERE id = :ID"),
                   {QStringLiteral("base_id"), QStringLiteral("id")}, {QStringLiteral("BASE_ID"), QStringLiteral("ID")})) {
        AMergeStoreUnBlockExecute();
        return;
    }
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoMergeInfoValue"));
    FServerGo->ClearParams();
    if (!FServerGo->LoadServerTable(QStringLiteral("LOAD_MERGE_STORE_LIST"), TFServerGo::RepeatOnNoAnswer)) {
        AMergeStoreUnBlockExecute();
        return;
    }
    MainServices *main = MainServices::instance();
    bool number = false;
    const int setting = main ? main->settings()
                                   .ReadShopIni(QStringLiteral("DataTransfer"), QStringLiteral("StoreMergeRows"),
                                                QStringLiteral("100"))
                                   .toInt(&number)
                             : 100;
    // Not a number reads as 100; nothing below one pair per request.
    const int slice = qMax(1, number || !main ? setting : 100);

    // The pairs are copied to memory and the query closed before sending starts, so the shared
    // QSelect is not held open across the server calls. A null BASE_ID is sent as an empty string.
    QList<QPair<QString, QString>> pairs;
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT * FROM merge_store ORDER BY pos, id"));
    if (q->exec()) {
        for (; !q->eof(); q->next())
            pairs << qMakePair(q->value(QStringLiteral("ID")).toString(),
                               q->isNull(QStringLiteral("BASE_ID")) ? QString() : q->value(QStringLiteral("BASE_ID")).toString());
        q->close();
    }
    bool ok = true;
    FServerGo->ReportProgress(2, pairs.size(), QStringLiteral("DoMergeStore"));
    // With 250 pairs and a slice of 100, from takes the values 0, 100 and 200, and the last
    // request carries 50. The first failure ends the loop, and the slices before it are already
    // committed.
    for (int from = 0; ok && from < pairs.size(); from += slice) {
        // Parameters add up between calls, so they are cleared for each slice; otherwise a request
        // would carry the earlier pairs again.
        FServerGo->ClearParams();
        for (int i = from; i < qMin(from + slice, int(pairs.size())); ++i)
            FServerGo->AddParam(pairs.at(i).first, pairs.at(i).second);
        ok = FServerGo->RunCommand(QStringLiteral("MERGE_STORE"), TFServerGo::RepeatOnNoAnswer) &&
             writeBack(QStringLiteral("UPDATE u_store SET base_id = :BASE_ID, edit_time = :EDIT_TIME WHERE id = :ID"),
                       {QStringLiteral("base_id"), QStringLiteral("edit_time"), QStringLiteral("id")},
                       {QStringLiteral("BASE_ID"), QStringLiteral("EDIT_TIME"), QStringLiteral("ID")});
    }
    FServerGo->ClearParams();
    if (ok) {
        // Reached only when no slice failed. After a partial run was_update stays 1, so the next
        // merge still finds goods to send. The three updates share one transaction, so the marks
        // are not cleared without the file tables being updated as well.
        UpdateWork work(DMMain, QStringLiteral("USER_FRAME_MERGED"));
        work.exec(QStringLiteral("UPDATE u_files_store SET base_id = 1"));
        work.exec(QStringLiteral("UPDATE u_files_info_value SET base_id = 1"));
        work.exec(QStringLiteral("UPDATE u_store SET was_update = 0, was_edit = 0"));
        ok = work.commit();
    }
    AMergeStoreUnBlockExecute();
    // The outcome has its own flag because the clean-up just called sets FServerGo->Success to
    // false whatever happened.
    MergeDone = ok;
}

// Ends a merge, good or bad, and can also be started by its own action. The lock is released while
// the transfer is still open, and a failed release is reported only after the transfer has ended.
void TFUserFrame::AMergeStoreUnBlockExecute()
{
    if (!FServerGo)
        return;
    FServerGo->Success = false;
    const bool released = QuickTopics::releaseLock(kLock);
    FServerGo->EndTransfer(this);
    if (!released)
        QuickTopics::reportNotReleased(this, LangMessages, kLock);
    // The new ids and times were written by direct SQL, which open datasets do not show until they
    // are read again. Closed ones are left closed.
    if (FDSStore->isActive())
        FDSStore->fullRefresh();
    if (FDSValueName->isActive())
        FDSValueName->fullRefresh();
    // The info page's values show their new shop ids.
    m_info->reopen();
}

// Clears the frame and closes its window only after a complete merge. Without MainServices the
// merge still runs, but the frame is neither cleared nor closed.
void TFUserFrame::AMergeStoreExitExecute()
{
    MainServices *main = MainServices::instance();
    AMergeStoreExecute();
    if (!MergeDone || !main)
        return;
    // Nothing is marked changed any more: the clear asks nothing.
    AUserFrameClearExecute();
    AInfoValueClearExecute();
    // The window closes only if the check-in succeeds. By then the frame has already been cleared.
    if (main->CheckInTableSet(this, putName(), TFServerGo::ReleaseLocks))
        closeWindowNow();
}
