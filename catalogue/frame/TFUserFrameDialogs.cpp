#include "catalogue/frame/TFUserFrame.h"

#include "catalogue/frame/dialogs/TFUserFrameCopy.h"
#include "catalogue/frame/dialogs/TFUserFrameGroupSetup.h"
#include "exchange/TFServerGo.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "ui_TFUserFrame.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

namespace {

const QString kPut = QStringLiteral("PUT_USER_FRAME");
// The answer of a copy into a frame that its owner holds checked out.
const QString kTargetBusy = QStringLiteral("USER_TABLE_BUSY");

} // namespace

void TFUserFrame::setUpDialogs()
{
    AStoreGroupSetup = new QAction(this);
    AStoreGroupSetup->setObjectName(QStringLiteral("AStoreGroupSetup"));
    AStoreGroupSetup->setText(QStringLiteral("Group setup"));
    AStoreGroupSetup->setCheckable(true);
    AStoreGroupSetup->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    connect(AStoreGroupSetup, &QAction::triggered, this, &TFUserFrame::AStoreGroupSetupExecute);
    ui->TBStore->addAction(AStoreGroupSetup);
    if (QWidget *button = ui->TBStore->widgetForAction(AStoreGroupSetup))
        button->setObjectName(QStringLiteral("TBStoreGroupSetup"));
    if (auto *menu = findChild<QMenu *>(QStringLiteral("PMStore")))
        menu->addAction(AStoreGroupSetup);
    connect(ui->AUserFrameCopy, &QAction::triggered, this, &TFUserFrame::AUserFrameCopyExecute);
}

void TFUserFrame::AStoreGroupSetupExecute()
{
    if (!FUserFrameGroupSetup)
        FUserFrameGroupSetup = new TFUserFrameGroupSetup(this);
    FUserFrameGroupSetup->setVisible(AStoreGroupSetup->isChecked());
}

void TFUserFrame::AUserFrameCopyExecute()
{
    // Nothing is copied before the frame is checked out (its user id comes with the check-out).
    if (!checkedOut())
        return;
    // The staff to choose from, as the shop has them now.
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    const bool listed = FServerGo->GetTables(this, QStringLiteral("GET_USER_FRAME_USERS"), QString(), 0);
    FServerGo->EndTransfer(this);
    if (!listed)
        return;
    if (!FUserFrameCopy)
        FUserFrameCopy = new TFUserFrameCopy(this);
    if (ModalLayer::execDialog(FUserFrameCopy) != QDialog::Accepted)
        return;
    const int direction = FUserFrameCopy->Direction;
    const qint64 other = FUserFrameCopy->UserId;
    MainServices *main = MainServices::instance();
    if (!main || !FServerGo || other <= 0)
        return;
    // The server copies what it holds: the frame goes up first, and a copy of an older one would be no copy.
    if (direction == TFUserFrameCopy::FromMe && ui->BAccept->isEnabled()) {
        BAcceptClick();
        if (!FServerGo->Success)
            return;
    }
    if (!main->CancelTableSet(this, kPut) || !FServerGo->BeginTransfer(this))
        return;
    const QString me = QString::number(userId());
    FServerGo->SelectScript(QStringLiteral("sc_user_frame.php"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("from_user"), direction == TFUserFrameCopy::FromMe ? me : QString::number(other));
    FServerGo->AddParam(QStringLiteral("to_user"), direction == TFUserFrameCopy::FromMe ? QString::number(other) : me);
    const bool copied = FServerGo->RunCommand(QStringLiteral("COPY_USER_FRAME"), 0);
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(this);
    if (copied && answer == kTargetBusy) {
        LangMessage(LangMessages, QStringLiteral("UserTableBusy"), {}, windowTitle(), 16, this);
        return;
    }
    // A refused copy was shown by the gateway; the frame goes on with its rows, without its lock, until the
    // next show checks it out again.
    if (!copied)
        return;
    // The frame is checked out anew: a copy to me brings the copied goods.
    main->CloseFormDataSets(this);
    TGetData.start();
}
