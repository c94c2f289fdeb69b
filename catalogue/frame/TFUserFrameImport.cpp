// The user frame's imports: goods of the shop prepared by the server under the lock "IMPORT_GOODS", downloaded
// into the IMP_ landing tables and copied into the frame by the import transfer.
#include "catalogue/QuickTopics.h"
#include "catalogue/filters/FilterPack.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/frame/ChangeMarking.h"
#include "catalogue/frame/FrameQueries.h"
#include "catalogue/frame/TFUserFrame.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "ui_TFUserFrame.h"

#include <QApplication>
#include <QFile>

namespace {

// The same name must be used for taking and for releasing the lock, so both import paths share
// this constant.
const QString kLock = QStringLiteral("IMPORT_GOODS");
// Used for the filter dialog, the profile list and the running of a profile, so that a name
// offered in the list can be found again when it is run.
const QString kProfiles = QStringLiteral("SmartFilterUserFrame.xml");
// A search that prepared more goods than this asks first.
constexpr int kTooMany = 500;



} // namespace

// Connects the import commands with their handlers. The profile box reports index changes made by
// code as well as by the user, and DBCBProfileChange() tells the two apart.
void TFUserFrame::setUpImport()
{
    connect(ui->ATopicImport, &QAction::triggered, this, &TFUserFrame::ATopicImportExecute);
    connect(ui->AExtendGoodsImport, &QAction::triggered, this, &TFUserFrame::AExtendGoodsImportExecute);
    connect(ui->AStoreRefresh, &QAction::triggered, this, &TFUserFrame::AStoreRefreshExecute);
    connect(ui->AStoreServerRequest, &QAction::triggered, this, &TFUserFrame::AStoreServerRequestExecute);
    connect(ui->AStoreProfileInit, &QAction::triggered, this, &TFUserFrame::AStoreProfileInitExecute);
    connect(ui->ALoadStore, &QAction::triggered, this, &TFUserFrame::ALoadStoreExecute);
    connect(ui->DBESearch, &QLineEdit::returnPressed, this, &TFUserFrame::DBESearchKeyPress);
    connect(ui->DBCBProfile, &QComboBox::currentIndexChanged, this, &TFUserFrame::DBCBProfileChange);
    connect(ui->DBStore, &DBGrid::doubleClicked, this, [this] {
        // With rows the goods editor opens (it comes with its own part of the window).
        if (!FDSStore->isActive() || FDSStore->isEmpty())
            ATopicImportExecute();
    });
}

// The common path of the imports that let the server prepare a set: open a transfer, take the
// lock, send the command, download the tables, release the lock, and only then load the goods into
// the frame. addParams is called during this function and not kept, so callers may pass lambdas
// that capture their locals by reference. It returns true only when the load succeeded as well.
bool TFUserFrame::importRun(const QString &command, const std::function<void()> &addParams, bool search)
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    // Without the lock nothing may be prepared, but the transfer is already open and has to be
    // ended before leaving.
    if (!FServerGo->LockTables(kLock, 0)) {
        FServerGo->EndTransfer(this);
        return false;
    }
    FServerGo->SelectScript(QStringLiteral("sc_user_frame.php"));
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoPrepareData"));
    FServerGo->ClearParams();
    // Must follow ClearParams(), which would otherwise wipe what the caller adds.
    addParams();
    bool ok = FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer);
    if (ok && search) {
        bool number = false;
        // For a search the answer is read as the number of goods prepared: 500 goes through
        // without a question, 501 asks. An answer that is not a number asks nothing.
        const int prepared = FServerGo->AnswerText.trimmed().toInt(&number);
        if (number && prepared > kTooMany)
            ok = LangMessage(LangMessages, QStringLiteral("TooMany"), {prepared}, windowTitle(), 52, this) ==
                 ModalLayer::IdYes;
    }
    // After a refusal or a failed command the download is skipped, but the steps below still run.
    if (ok)
        ok = FServerGo->GetTables(this, QStringLiteral("GET_IMPORT_GOODS"), QString(), 0);
    // Reached whether or not the download worked, so a failed or refused import does not keep the
    // lock. It is released while the transfer is still open, and a failure to release is reported
    // after the transfer has ended.
    const bool released = QuickTopics::releaseLock(kLock);
    FServerGo->EndTransfer(this);
    if (!released)
        QuickTopics::reportNotReleased(this, LangMessages, kLock);
    // The load works on the local tables, so it can wait until the server is free again. It is not
    // started after a failed download.
    if (!ok || !ALoadStoreExecute())
        return false;
    if (search) {
        // Only a search changes the topic type shown; the import of a topic leaves the user's
        // choice alone.
        ui->DBCBTopicType->setCurrentIndex(2);
        DBCBTopicTypeChange();
    }
    return true;
}

// Imports the goods of the current topic and of the topics below it. The conditions are ordered so
// that FillSubTree(), which fills the sub_tree table read below, runs only when the node exists,
// the frame may be edited and the pending row is posted.
void TFUserFrame::ATopicImportExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node || !editable() || !FDSStore->postPending() || !FillSubTree(*DMMain->QUpdate, node))
        return;
    QStringList topics;
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT id FROM sub_tree"));
    // The ids are copied out and the query closed before the import starts, so that the shared
    // select query is free again during the transfer.
    if (q->exec()) {
        for (; !q->eof(); q->next())
            topics << q->value(0).toString();
        q->close();
    }
    // Each topic travels as a field named by its id.
    importRun(QStringLiteral("PREPARE_IMPORT_GOODS"), [&topics] {
        for (const QString &id : topics)
            FServerGo->AddParam(id, QString());
    }, false);
}

// Searches the shop for the typed text when Return is pressed in the search box. A frame that
// holds goods is offered for clearing first; any answer but Yes keeps them, and the found goods
// are added.
void TFUserFrame::DBESearchKeyPress()
{
    if (!editable())
        return;
    if (FrameQueries::count(QStringLiteral("SELECT COUNT(*) FROM u_store")) != 0 &&
        LangMessage(LangMessages, QStringLiteral("ClearBefore"), {}, windowTitle(), 36, this) == ModalLayer::IdYes) {
        AUserFrameClearExecute();
        // The clearing can end without having been done, and the search is then dropped as well.
        if (!ClearDone)
            return;
    }
    const QString text = ui->DBESearch->text();
    bool number = false;
    // The text is also tried as a goods id: "1234" searches for id 1234 as well as for the text,
    // while "AB-12" sends id 0.
    const qint64 id = text.trimmed().toLongLong(&number);
    importRun(QStringLiteral("PREPARE_EXTEND_IMPORT_GOODS"), [&] {
        // The conditions are alternatives, so a goods that matches in one of the fields is enough.
        // Each name in the loop becomes a parameter such as "?store:code_shop:like".
        FServerGo->AddParam(QStringLiteral("mode"), QStringLiteral("or"));
        FServerGo->AddParam(QStringLiteral("?store:id:int_fix"), QString::number(number ? id : 0));
        for (const char *field : {"code_shop", "code_prov", "code_made", "name"})
            FServerGo->AddParam(QStringLiteral("?store:%1:like").arg(QLatin1String(field)), text);
    }, true);
}

// Builds the list of conditions for the filter dialog, shows it and, when accepted, sends the
// request. The dialog object is shared, so its settings are assigned anew each time, and
// AStoreServerRequestExecute() reads the result from the same object.
void TFUserFrame::AExtendGoodsImportExecute()
{
    if (!editable())
        return;
    TFSmartFilter *f = TFSmartFilter::instance();
    const auto text = [this](const char *key) { return LangText(LangMessages, QLatin1String(key)); };
    // The caption is looked up by the field's name with "f_" in front, so brand_id is captioned by
    // the text f_brand_id. A new field needs such a text in the language set.
    const auto pack = [&](quint8 kind, const char *name, const QString &table = QStringLiteral("store")) {
        return FilterPacks::field(kind, QLatin1String(name), text(("f_" + QByteArray(name)).constData()), table);
    };
    const auto heading = [&](const char *key) { return FilterPacks::field(28, QString(), text(key)); };
    const auto set = [&](const char *name, const QStringList &items, const QString &table = QStringLiteral("store")) {
        TFilterPack p = pack(29, name, table);
        p.SetItems = items;
        return p;
    };
    const QString null = FilterPacks::nullItem(text("KorvanNull"));
    // Reads one key set as item lines in the order of POS. The code is put into the SQL as it
    // stands, so it must remain a literal from this function and not become typed text.
    const auto keysOf = [](const char *code) {
        return FrameQueries::keyLines(QStringLiteral("SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = '%1' "
                                       "ORDER BY POS")
                            .arg(QLatin1String(code)));
    };
    TFilterPack id = pack(3, "id");
    // Set on the two fields that hold a goods id, id and relate_id; the plain number field clann
    // goes without it.
    id.IntCond.GoodsPicker = true;
    TFilterPack relate = pack(3, "relate_id");
    relate.IntCond.GoodsPicker = true;
    TFilterPacks packs{id, heading("f_common")};
    for (const char *name : {"code_shop", "code_prov", "code_made", "name"})
        packs << pack(1, name);
    // The item for "no value" is placed before the brands, so goods without a brand can be chosen
    // too. The provider list does the same.
    packs << set("brand_id", QStringList{null} + FrameQueries::keyLines(QStringLiteral("SELECT id, name FROM cut_brand ORDER BY pos")));
    packs << pack(3, "clann") << relate << pack(11, "create_time") << pack(11, "update_time") << pack(11, "exist_time");
    packs << heading("f_option");
    packs << set("provider_id",
                 QStringList{null} + FrameQueries::keyLines(QStringLiteral("SELECT id, name FROM cut_provider ORDER BY pos")));
    packs << set("status_key", keysOf("STORE_STATUS_KEY")) << set("state_key", keysOf("STORE_STATE_KEY"));
    // Items are written as key, equals sign, caption: the part before the sign is the stored value
    // and the rest is what the user reads.
    packs << set("no_visible", {QStringLiteral("0=") + text("f_no_visible_0"), QStringLiteral("1=") + text("f_no_visible_1")});
    packs << set("kind_key", keysOf("STORE_KIND_KEY")) << set("templ_key", keysOf("STORE_TEMPL_KEY"));
    packs << heading("f_queries");
    // This pack and the next pass a table name of their own in place of the default store.
    packs << pack(15, "sql", QStringLiteral("KORVAN_SQL"));
    packs << set("query",
                 FrameQueries::keyLines(QStringLiteral("SELECT ID, NAME FROM CUT_SMART_FILTER WHERE PLACE = 0 ORDER BY POS")),
                 QStringLiteral("KORVAN_QUERY"));
    f->Packs = packs;
    f->ShowFilterMode = true;
    f->ShowGoodsMode = true;
    f->ProfileFile = kProfiles;
    const int result = ModalLayer::execDialog(f);
    // Runs whatever the dialog's result was, so the box lists the profiles as they are now. It has
    // to come before the index is set, because it puts the box back to entry 0.
    AStoreProfileInitExecute();
    // The call above has moved the focus to the grid, so this change only updates the refresh
    // action and does not start a request of its own; the accepted dialog does that once, below.
    ui->DBCBProfile->setCurrentIndex(f->profileIndex());
    if (result == QDialog::Accepted)
        AStoreServerRequestExecute();
}

// Sends what the shared filter object currently holds. It is reached from the menu, after an
// accepted dialog and after a profile has run, so the filter must have been filled before.
void TFUserFrame::AStoreServerRequestExecute()
{
    TFSmartFilter *f = TFSmartFilter::instance();
    if (f->ClearBefore) {
        AUserFrameClearExecute();
        if (!ClearDone)
            return;
    }
    // A single line is not enough for a request; at least two are needed before anything is sent.
    if (f->QueryLines.size() <= 1) {
        LangMessage(LangMessages, QStringLiteral("NoData"), {}, windowTitle(), 48, this);
        return;
    }
    // Taken as copies, so the request does not depend on the filter object while the transfer
    // runs.
    const QStringList lines = f->QueryLines;
    const int subTopic = f->SubTopicId;
    importRun(QStringLiteral("PREPARE_EXTEND_IMPORT_GOODS"), [&] {
        // A sub-topic of 0 or less means none was chosen, and the parameter is then left out
        // altogether.
        if (subTopic > 0)
            FServerGo->AddParam(QStringLiteral("sub_topic_id"), QString::number(subTopic));
        FServerGo->AddParams(lines);
    }, true);
}

void TFUserFrame::AStoreProfileInitExecute()
{
    // Moving the focus off the profile box matters: DBCBProfileChange() takes a focused box as a
    // choice made by the user and would start a request.
    ui->DBStore->setFocus();
    // Clearing and refilling change the current index several times; the blocked signals keep
    // DBCBProfileChange() from running on each of them.
    const QSignalBlocker quiet(ui->DBCBProfile);
    ui->DBCBProfile->clearLists();
    // The prompt takes index 0, which is why the other methods accept only an index above 0 as a
    // profile.
    ui->DBCBProfile->addEntry(LangText(LangMessages, QStringLiteral("SelectProfile")), QStringLiteral("nil"));
    for (const QString &name : TFSmartFilter::ProfileNames(kProfiles))
        ui->DBCBProfile->addEntry(name, name);
    ui->DBCBProfile->setCurrentIndex(0);
    // Done by hand because the signals are blocked and DBCBProfileChange() will not run for the
    // reset to entry 0.
    ui->AStoreRefresh->setEnabled(false);
}

void TFUserFrame::DBCBProfileChange()
{
    ui->AStoreRefresh->setEnabled(editable() && ui->DBCBProfile->currentIndex() > 0);
    // The focus tells a choice by the user from an index set in code; only the former runs the
    // profile at once.
    if (ui->DBCBProfile->hasFocus() && ui->AStoreRefresh->isEnabled())
        AStoreRefreshExecute();
}

void TFUserFrame::AStoreRefreshExecute()
{
    if (!editable() || ui->DBCBProfile->currentIndex() <= 0)
        return;
    // The request follows only when the profile could be run, since it would otherwise send the
    // filter's earlier lines.
    if (TFSmartFilter::instance()->RunProfile(kProfiles, ui->DBCBProfile->currentText()))
        AStoreServerRequestExecute();
}

// The deletes that make room for the incoming goods; their order matters. First go links whose
// topic no longer exists, then goods left without a link. Goods 12, linked only to a vanished
// topic, loses its link in the first step and is removed by the second; in the reverse order it
// would stay. The third removes goods about to come in again, but only those with was_update at 0,
// so goods edited in the frame are left for ALoadStoreExecute() to decide on.
QStringList TFUserFrame::ImportClearing()
{
    return {QStringLiteral("DELETE FROM u_topic_store ts WHERE NOT EXISTS ( SELECT ts.id FROM cut_topic t WHERE "
                           "ts.topic_id = t.id )"),
            QStringLiteral("DELETE FROM u_store s WHERE NOT EXISTS ( SELECT s.id FROM u_topic_store ts WHERE "
                           "ts.store_id = s.id )"),
            QStringLiteral("DELETE FROM u_store u_s WHERE EXISTS ( SELECT i_s.id FROM imp_store i_s WHERE "
                           "u_s.base_id = i_s.id ) AND u_s.was_update = 0")};
}

// The copy from the landing tables into the frame, as statements to be run in this order. New
// goods and files come in with user_id 0, which marks the rows of this run. The later steps find
// the frame's new id by matching base_id among rows at 0, and the last two statements give those
// rows to the real user. No rows at 0 may be left from earlier, or they would be matched too.
QStringList TFUserFrame::ImportSteps(qint64 userId)
{
    // The number is written into the SQL text itself; coming from an integer, it can hold nothing
    // but digits and a sign.
    const QString user = QString::number(userId);
    // Shop goods 70 may become row 501 with base_id 70; a landing link for 70 is then written with
    // store_id 501. Files need two steps, because a parent's new id is known only once all files
    // are in. Info entries use a left join to the values, so an entry that has only a number and
    // no value_id still comes in. The goods lose their 0 last, since the steps before depend on
    // it.
    return {
        QStringLiteral("INSERT INTO u_store (id, user_id, base_id, provider_id, brand_id, code_shop, code_prov, "
                       "code_made, meas, name, intro, descr, review, no_visible, status_key, kind_key, state_key, clann, "
                       "relate_id, price, price_curr_id, seo_psu, seo_title, seo_descr,  seo_keywords, seo_link, "
                       "seo_alt, templ_key, create_time, update_time, edit_time, option_code) SELECT "
                       "GEN_ID(GEN_u_store_id, 1), 0 AS user_id, i_s.id, i_s.provider_id, i_s.brand_id, i_s.code_shop, "
                       "i_s.code_prov, i_s.code_made, i_s.meas, i_s.name, i_s.intro, i_s.descr, i_s.review, "
                       "i_s.no_visible, i_s.status_key, i_s.kind_key, i_s.state_key, i_s.clann, i_s.relate_id, "
                       "i_s.price, i_s.price_curr_id, i_s.seo_psu, i_s.seo_title, i_s.seo_descr, i_s.seo_keywords, "
                       "i_s.seo_link, i_s.seo_alt, i_s.templ_key, i_s.create_time, i_s.update_time, i_s.edit_time, "
                       "i_s.option_code FROM imp_store i_s ORDER BY i_s.id"),
        QStringLiteral("INSERT INTO u_files_store (id, base_id, user_id, elem_id, kind_key, file_name, file_size, "
                       "upload_time, upload_ok, real_name, parent_id, format_xml, pos ) SELECT "
                       "GEN_ID(GEN_u_files_store_id, 1), i_fs.id, 0 AS user_id, u_s.id AS elem_id, i_fs.kind_key, "
                       "i_fs.file_name, i_fs.file_size, i_fs.upload_time, i_fs.upload_ok, i_fs.real_name, NULL AS "
                       "parent_id, i_fs.format_xml, i_fs.pos FROM imp_files_store i_fs LEFT JOIN u_store u_s ON "
                       "u_s.base_id = i_fs.elem_id AND u_s.user_id = 0 ORDER BY i_fs.id"),
        // Only files with a parent look it up (they came in with none): a look-up per file scans the table.
        QStringLiteral("UPDATE u_files_store fs SET fs.parent_id = ( SELECT u_fs.id FROM imp_files_store i_fs JOIN "
                       "u_files_store u_fs ON i_fs.parent_id = u_fs.base_id AND u_fs.user_id = 0 WHERE i_fs.id = "
                       "fs.base_id ) WHERE fs.user_id = 0 AND EXISTS ( SELECT p.id FROM imp_files_store p WHERE "
                       "p.id = fs.base_id AND p.parent_id IS NOT NULL )"),
        QStringLiteral("INSERT INTO u_store_set (id, user_id, store_id, kind_key, elem_id, params, comment, pos ) "
                       "SELECT GEN_ID(GEN_u_store_set_id, 1), ") + user +
            QStringLiteral(" AS user_id, u_s.id AS store_id,  i_ss.kind_key, i_ss.elem_id, i_ss.params, i_ss.comment, "
                           "i_ss.pos FROM imp_store_set i_ss JOIN u_store u_s ON u_s.base_id = i_ss.store_id AND "
                           "u_s.user_id = 0"),
        QStringLiteral("INSERT INTO u_topic_store (user_id, topic_id, store_id, pos) SELECT ") + user +
            QStringLiteral(", ts.topic_id, s.id AS store_id, ts.pos FROM imp_topic_store ts, u_store s WHERE "
                           "ts.store_id = s.base_id AND s.user_id = 0 "),
        QStringLiteral("INSERT INTO u_store_info (user_id, store_id, info_id, value_id, value_dec ) SELECT ") + user +
            QStringLiteral(", s.id AS store_id, si.info_id, iv.id AS value_id, si.value_dec FROM imp_store_info si "
                           "JOIN u_store s ON si.store_id = s.base_id LEFT JOIN u_info_value iv ON si.value_id = "
                           "iv.base_id WHERE s.user_id = 0"),
        QStringLiteral("UPDATE u_files_store SET user_id = ") + user + QStringLiteral(" WHERE user_id = 0"),
        QStringLiteral("UPDATE u_store SET user_id = ") + user + QStringLiteral(" WHERE user_id = 0"),
    };
}

// Turns the downloaded landing tables into goods of the frame: it checks that the values needed
// are there, settles what happens to goods edited on both sides, then clears and copies in one
// transaction. True means that this transaction was committed.
bool TFUserFrame::ALoadStoreExecute()
{
    // Set to true only when the user declines the reference refresh or that refresh fails, so a
    // caller can tell an import given up from one that failed.
    ImportAbandoned = false;
    // Every value an imported goods uses must be in the frame first; the reference refresh brings them.
    const QString missing = QStringLiteral(
        "SELECT COUNT(*) FROM imp_store_info si WHERE NOT EXISTS  ( SELECT iv.base_id FROM u_info_value iv WHERE "
        "si.value_id = iv.base_id ) AND si.value_id IS NOT NULL");
    // Counted again after each refresh, as one may succeed and still not bring every value; the
    // user is then asked again. Without this check, the left join in ImportSteps() would store
    // such entries with an empty value_id.
    while (FrameQueries::count(missing) != 0) {
        if (LangMessage(LangMessages, QStringLiteral("NeedInfo"), {}, windowTitle(), 65, this) != ModalLayer::IdOk) {
            ImportAbandoned = true;
            return false;
        }
        if (!ARelativeRefreshExecute()) {
            ImportAbandoned = true;
            return false;
        }
    }
    // Goods changed here as well as in the shop: Yes keeps the frame's copy, No takes the shop's.
    const qint64 both = FrameQueries::count(QStringLiteral(
        "SELECT COUNT(*) FROM u_store u_s JOIN imp_store i_s  ON u_s.base_id = i_s.id WHERE u_s.was_update = 1"));
    // Without goods edited in the frame there is no question. Anything but a plain No, closing the
    // message included, keeps the frame's edits.
    const bool keepEdits =
        both == 0 || LangMessage(LangMessages, QStringLiteral("EditingLose"), {both}, windowTitle(), 52, this) !=
                         ModalLayer::IdNo;

    const QStringList steps = ImportSteps(userId());

    // An open edit is written before the tables are changed underneath it; if that fails, nothing
    // has been touched yet.
    if (!FDSStore->postPending())
        return false;
    ui->QPBProgress->setRange(0, 10);
    ui->QPBProgress->setValue(0);
    ui->PProgress->show();
    bool done = false;
    {
        // One piece of work: a failure on the way leaves the frame as it was, with no row at user 0.
        const ChangeMarkingOff off(DMMain);
        // Declared after the ChangeMarkingOff and so destroyed before it: change marking stays off
        // until the work has ended. The single results below are not tested, as commit() gives the
        // one answer for all of them.
        UpdateWork work(DMMain, QStringLiteral("USER_FRAME_IMPORT"));
        for (const QString &sql : ImportClearing())
            work.exec(sql);
        if (!keepEdits) {
            // ImportClearing() has already removed the unedited goods, so this takes the edited
            // ones that are coming in again. Left in place, they would stand beside a second row
            // with the same base_id.
            work.exec(QStringLiteral("DELETE FROM u_store u_s WHERE EXISTS ( SELECT i_s.id FROM imp_store i_s WHERE "
                                     "u_s.base_id = i_s.id )"));
        } else if (both > 0) {
            // To keep the edited goods, their incoming copies are taken out of the landing tables.
            // imp_store comes first, because the other four deletes find their orphans by looking
            // for the goods there. A file left behind would be copied with no goods, since the
            // file step joins with a left join.
            for (const char *sql :
                 {"DELETE FROM imp_store i_s WHERE EXISTS ( SELECT u_s.id FROM u_store u_s WHERE u_s.base_id = i_s.id "
                  "AND u_s.was_update = 1 )",
                  "DELETE FROM imp_files_store f_s WHERE NOT EXISTS ( SELECT s.id FROM imp_store s WHERE s.id = "
                  "f_s.elem_id )",
                  "DELETE FROM imp_store_info s_i WHERE NOT EXISTS ( SELECT s.id FROM imp_store s WHERE s.id = "
                  "s_i.store_id )",
                  "DELETE FROM imp_store_set s_s WHERE NOT EXISTS ( SELECT s.id FROM imp_store s WHERE s.id = "
                  "s_s.store_id )",
                  "DELETE FROM imp_topic_store t_s WHERE NOT EXISTS ( SELECT s.id FROM imp_store s WHERE s.id = "
                  "t_s.store_id )"})
                work.exec(QLatin1String(sql));
        }
        for (const QString &sql : steps) {
            work.exec(sql);
            ui->QPBProgress->setValue(ui->QPBProgress->value() + 1);
            // Lets the progress bar repaint between statements while clicks and keys are held
            // back, so the user cannot start another command in the middle of the transaction.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        done = work.commit();
    }
    ui->PProgress->hide();
    // Done after a failure too, so that the list matches the tables in either case.
    if (FDSStore->isActive())
        FDSStore->fullRefresh();
    // The selection was made on the rows before the refresh and must not carry over to the
    // imported ones.
    ui->DBStore->clearSelectedRows();
    return done;
}

// Imports a set that already stands ready on the server, so unlike importRun() it sends no
// command, asks no question about the number of goods and leaves the topic type as it is. The lock
// and the transfer follow the same order as there.
bool TFUserFrame::reImportChanged()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    if (!FServerGo->LockTables(kLock, 0)) {
        FServerGo->EndTransfer(this);
        return false;
    }
    // The set the test chose is the one imported: no prepare command.
    const bool ok = FServerGo->GetTables(this, QStringLiteral("GET_IMPORT_GOODS"), QString(), 0);
    // Released whether or not the tables arrived, and before the transfer is ended.
    const bool released = QuickTopics::releaseLock(kLock);
    FServerGo->EndTransfer(this);
    if (!released)
        QuickTopics::reportNotReleased(this, LangMessages, kLock);
    // The load runs only after a complete download, so a failed one leaves the frame's goods as
    // they were.
    return ok && ALoadStoreExecute();
}
