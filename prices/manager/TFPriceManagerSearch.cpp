// The price manager's searches: the local filter over the working copy, the smart filter's server search
// with its profiles, the fast search, the related goods, the related goods item of a row and fast editing.
// The three server searches end alike: PREPARE_EXTEND_PRICE_STORE, the set GET_EXTEND_PRICE_STORE, the
// merge and the mode "All goods".
#include "catalogue/filters/SmartFilterProfiles.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "prices/GoodsFilterFields.h"
#include "prices/manager/PriceWorkingCopy.h"
#include "prices/manager/TFPriceManager.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "ui_TFPriceManager.h"

#include <QSplitter>
#include <QTableView>

namespace {

// The dialog, the profile box and the rerun of a profile all use this name, so they must keep
// reading the same file.
const QString kProfiles = QStringLiteral("SmartFilterPrice.xml");
const QString kScript = QStringLiteral("sc_price_manager.php");

} // namespace

void TFPriceManager::setUpSearches()
{
    ui->GBFilter->hide();
    ui->FrameLocalFilter->AfterAccept = [this] { AApplyFilterExecute(); };
    // The handlers take no arguments, so those that depend on a check state read it from the
    // action itself.
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->ALocalFilter, &TFPriceManager::ALocalFilterExecute);
    on(ui->AApplyFilter, &TFPriceManager::AApplyFilterExecute);
    on(ui->AStoreRequest, &TFPriceManager::AStoreRequestExecute);
    on(ui->AStoreServerRequest, &TFPriceManager::AStoreServerRequestExecute);
    on(ui->AStoreProfileInit, &TFPriceManager::AStoreProfileInitExecute);
    on(ui->AStoreRefresh, &TFPriceManager::AStoreRefreshExecute);
    on(ui->AStoreGetRelate, &TFPriceManager::AStoreGetRelateExecute);
    on(ui->ARelateSelect, &TFPriceManager::ARelateSelectExecute);
    on(ui->AFastEdit, &TFPriceManager::AFastEditExecute);
    connect(ui->DBESearch, &QLineEdit::returnPressed, this, &TFPriceManager::DBESearchKeyPress);
    // This signal also comes when code changes the index, which is why DBCBProfileChange looks at
    // the focus before it starts a search.
    connect(ui->DBCBProfile, &QComboBox::currentIndexChanged, this, &TFPriceManager::DBCBProfileChange);
    connect(ui->SBStoreRefresh, &QToolButton::clicked, ui->AStoreRefresh, &QAction::trigger);
    // It stays off until DBCBProfileChange sees a real profile chosen.
    ui->AStoreRefresh->setEnabled(false);
    ui->AStoreGetRelate->setEnabled(false);
    ui->ARelateSelect->setEnabled(false);
    ui->SBStoreRefresh->setDefaultAction(ui->AStoreRefresh);

    DBGridColumn *relate = ui->DBStore->column(GridColumnIndex(ui->DBStore, QStringLiteral("RELATE_ID")));
    relate->addEditButton(QStringLiteral("..."));
    connect(relate, &DBGridColumn::editButtonClicked, this, [this] { ARelateSelectExecute(); });
}

void TFPriceManager::rebuildFilterPacks()
{
    // The packs must be in place before AInitExecute runs. Their captions go through LangText, so
    // they follow the texts loaded in LangMessages.
    ui->FrameLocalFilter->Packs =
        GoodsFilterFields::packs(DMMain->FIBDatabase, DMMain->FIBTransaction, GoodsFilterFields::Local,
                                 [this](const QString &key) { return LangText(LangMessages, key); });
    ui->FrameLocalFilter->AInitExecute();
}

void TFPriceManager::ALocalFilterExecute()
{
    // The filter stands between the topics and the goods.
    const bool on = ui->ALocalFilter->isChecked();
    if (on && ui->GBFilter->isHidden()) {
        // The tree keeps its width; the filter takes its room from the goods.
        const QList<int> sizes = ui->SPMain->sizes();
        // The filter gets at least 320 and the goods keep at least 200. With sizes 200, 0, 1000
        // and a hint of 250 the result is 200, 320, 680; with only 400 for the goods, 80 would be
        // left and 200 is asked for instead.
        const int filter = qMax(ui->GBFilter->sizeHint().width(), 320);
        ui->GBFilter->show();
        ui->SPMain->setSizes({sizes.value(0), filter, qMax(200, sizes.value(2) - filter)});
    }
    // The sizes are read before hiding, while the filter still has its width: 200, 320, 680
    // becomes 200, 0, 1000.
    if (!on && !ui->GBFilter->isHidden()) {
        // Its room goes back to the goods.
        const QList<int> sizes = ui->SPMain->sizes();
        ui->GBFilter->hide();
        ui->SPMain->setSizes({sizes.value(0), 0, sizes.value(1) + sizes.value(2)});
    }
    // Switching on only asks the frame to accept its filter; the text is taken over in
    // AApplyFilterExecute, which setUpSearches put in AfterAccept. Switching off has no such
    // callback, so the text is cleared and applied here.
    if (on) {
        ui->FrameLocalFilter->AAcceptFilterExecute();
        return;
    }
    FilterText.clear();
    DBCBTopicTypeChange();
}

void TFPriceManager::AApplyFilterExecute()
{
    FilterText = ui->FrameLocalFilter->FilterText;
    DBCBTopicTypeChange();
}

void TFPriceManager::AStoreRequestExecute()
{
    // The dialog is a shared instance, so its packs, modes and profile file are set on each use.
    TFSmartFilter *f = TFSmartFilter::instance();
    f->Packs = GoodsFilterFields::packs(DMMain->FIBDatabase, DMMain->FIBTransaction, GoodsFilterFields::Smart,
                                        [this](const QString &key) { return LangText(LangMessages, key); });
    f->ShowFilterMode = true;
    f->ShowGoodsMode = true;
    f->ProfileFile = kProfiles;
    const int result = ModalLayer::execDialog(f);
    // Profiles may have been changed in the dialog even if it was cancelled, so the box is
    // refilled whatever the result. The index is set only after that, because it refers to the new
    // list.
    AStoreProfileInitExecute();
    ui->DBCBProfile->setCurrentIndex(f->profileIndex());
    if (result == QDialog::Accepted)
        AStoreServerRequestExecute();
}

void TFPriceManager::AStoreServerRequestExecute()
{
    // The conditions are whatever the shared filter holds, put there either by the dialog or by
    // RunProfile in AStoreRefreshExecute.
    TFSmartFilter *f = TFSmartFilter::instance();
    if (f->ClearBefore) {
        AStoreClearExecute();
        // ClearDone tells whether the clearing went through. If it did not, the search is dropped
        // and not mixed with goods that were meant to go.
        if (!ClearDone)
            return;
    }
    // The first line is the mode: without a condition there is nothing to ask for.
    if (f->QueryLines.size() <= 1) {
        LangMessage(LangMessages, QStringLiteral("NoData"), {}, windowTitle(), ModalLayer::MbOk | ModalLayer::MbIconWarning,
                    this);
        return;
    }
    const QStringList lines = f->QueryLines;
    const int subTopic = f->SubTopicId;
    // Capturing by reference works because fetchFound calls the function before it returns and
    // does not keep it.
    fetchFound([&] {
        if (subTopic > 0)
            FServerGo->AddParam(QStringLiteral("sub_topic_id"), QString::number(subTopic));
        FServerGo->AddParams(lines);
    });
}

void TFPriceManager::AStoreProfileInitExecute()
{
    // The focus leaves the profile box first, so that refilling it and setting its index does not
    // start a search.
    ui->DBStore->view()->setFocus();
    SmartFilterProfiles::fill(ui->DBCBProfile, kProfiles, LangText(LangMessages, QStringLiteral("SelectProfile")));
    // Called directly as well, since refilling may leave the index unchanged and then no signal
    // would update the refresh action.
    DBCBProfileChange();
}

void TFPriceManager::DBCBProfileChange()
{
    // Entry 0 is the "select profile" prompt and not a profile. A search starts by itself only
    // while the box has the focus, that is, when the user picks an entry.
    ui->AStoreRefresh->setEnabled(ui->DBCBProfile->currentIndex() > 0);
    if (ui->DBCBProfile->hasFocus() && ui->AStoreRefresh->isEnabled())
        AStoreRefreshExecute();
}

void TFPriceManager::AStoreRefreshExecute()
{
    if (ui->DBCBProfile->currentIndex() <= 0)
        return;
    // The first profile of that name, as the file has it now; a name no longer there fetches nothing.
    if (TFSmartFilter::instance()->RunProfile(kProfiles, ui->DBCBProfile->currentText()))
        AStoreServerRequestExecute();
}

// Returns whether the search may go on. An empty working copy needs no question, and declining to
// clear also continues, with the found goods merged into those present. Only a clearing that was
// agreed to but not completed stops the search.
bool TFPriceManager::askClearBefore()
{
    if (PriceWorkingCopy::Count(DMMain) == 0)
        return true;
    if (LangMessage(LangMessages, QStringLiteral("ClearBefore"), {}, windowTitle(),
                    ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) != ModalLayer::IdYes)
        return true;
    AStoreClearExecute();
    return ClearDone;
}

void TFPriceManager::DBESearchKeyPress()
{
    const QString text = ui->DBESearch->text();
    if (!askClearBefore())
        return;
    bool number = false;
    // Text that is not a whole number is sent as ID 0. "1234" searches ID 1234 as well as the
    // codes and the name, while "AB-12" searches ID 0 and the same text fields. Only the number is
    // trimmed; the text fields get the input as typed.
    const qint64 id = text.trimmed().toLongLong(&number);
    fetchFound([&] {
        FServerGo->AddParam(QStringLiteral("mode"), QStringLiteral("or"));
        FServerGo->AddParam(QStringLiteral("?store:id:int_fix"), QString::number(number ? id : 0));
        for (const char *field : {"code_shop", "code_prov", "code_made", "name"})
            FServerGo->AddParam(QStringLiteral("?store:%1:like").arg(QLatin1String(field)), text);
    });
}

void TFPriceManager::AStoreGetRelateExecute()
{
    if (!ui->AStoreGetRelate->isEnabled() || !FDSStore->isActive() || FDSStore->isEmpty())
        return;
    // Read first: a Clear empties the grid.
    const QString id = FDSStore->asString(QStringLiteral("ID"));
    const QString relate = FDSStore->asString(QStringLiteral("RELATE_ID"));
    if (!askClearBefore())
        return;
    // The goods item itself, the one it relates to (an empty item without one) and those relating to it.
    fetchFound([&] {
        FServerGo->AddParam(QStringLiteral("mode"), QStringLiteral("or"));
        // For item 15 related to 7 the list is '15','7', and the next condition asks for goods
        // whose relate_id is 15. The mode "or" joins the two conditions.
        FServerGo->AddParam(QStringLiteral("?store:id:int_enum"), QStringLiteral("'%1','%2'").arg(id, relate));
        FServerGo->AddParam(QStringLiteral("?store:relate_id:int_enum"), QStringLiteral("'%1'").arg(id));
    });
}

void TFPriceManager::fetchFound(const std::function<void()> &addFields)
{
    // BeginTransfer is tested last, so a missing server object or a failed post leaves no transfer
    // open. From here on each way out has to pass EndTransfer.
    if (!FServerGo || !FDSStore->postPending() || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoPrepareData"));
    // Clearing comes before addFields, otherwise parameters of an earlier command would go along
    // with this search.
    FServerGo->ClearParams();
    addFields();
    if (!FServerGo->RunCommand(QStringLiteral("PREPARE_EXTEND_PRICE_STORE"), TFServerGo::RepeatOnNoAnswer)) {
        FServerGo->EndTransfer(this);
        return;
    }
    const qint64 found = PositiveNumber(FServerGo->AnswerText);
    // The count comes from the answer to the prepare command, so the user can stop before the
    // tables are fetched. The question appears only above TooManyGoods, and only an explicit no
    // ends the search.
    if (found > TooManyGoods && LangMessage(LangMessages, QStringLiteral("TooMany"), {found}, windowTitle(),
                                            ModalLayer::MbYesNo | ModalLayer::MbIconWarning, this) == ModalLayer::IdNo) {
        FServerGo->EndTransfer(this);
        return;
    }
    const bool fetched = FServerGo->GetTables(this, QStringLiteral("GET_EXTEND_PRICE_STORE"), QString(), 0);
    // The transfer is ended before the result is tested, so success and failure share this one
    // call.
    FServerGo->EndTransfer(this);
    if (!fetched)
        return;
    ALoadStoreExecute();
    ui->DBCBTopicType->setCurrentIndex(2);
    // Called explicitly because setting index 2 sends no change when it is already selected, and
    // the merged goods still have to be shown.
    DBCBTopicTypeChange();
}

void TFPriceManager::ARelateSelectExecute()
{
    if (!FDSStore->isActive() || FDSStore->isEmpty())
        return;
    TFStoreSelect *picker = TFStoreSelect::instance();
    // An accepted dialog without a positive ID counts as no choice and leaves the relation as it
    // was.
    if (ModalLayer::execDialog(picker) != QDialog::Accepted || picker->SelectedId <= 0)
        return;
    // The post marks the goods changed and runs the price relation.
    if (FDSStore->edit() && FDSStore->setValue(QStringLiteral("RELATE_ID"), picker->SelectedId))
        FDSStore->post();
    else
        FDSStore->cancel();
}

void TFPriceManager::AFastEditExecute()
{
    const bool fast = ui->AFastEdit->isChecked();
    // Row dragging and permanently open editors exclude each other, so one is switched off as the
    // other comes on. The drag helper may not exist, hence the test.
    if (m_drag)
        m_drag->setEnabled(!fast);
    ui->DBStore->setAlwaysShowEditor(fast);
}
