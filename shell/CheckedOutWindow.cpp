#include "shell/CheckedOutWindow.h"

#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/ShopSettings.h"
#include "shell/WindowLooks.h"

#include <QAbstractButton>
#include <QScopedValueRollback>
#include <QShowEvent>

namespace {

// The gateway flags of the check-out routines: a busy set may be opened read-only; a check-in releases it.
constexpr quint8 ReadOnlyIfBusy = 2;
constexpr quint8 ReleaseLocks = 4;

} // namespace

CheckedOutWindow::CheckedOutWindow(const QString &getName, const QString &putName, QWidget *parent)
    : TFToolWindow(parent), m_getName(getName), m_putName(putName)
{
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &CheckedOutWindow::TGetDataTimer);
}

QAbstractButton *CheckedOutWindow::button(const char *name) const
{
    QPointer<QAbstractButton> &found = m_buttons[QByteArray(name)];
    if (!found)
        found = findChild<QAbstractButton *>(QLatin1String(name));
    return found;
}

void CheckedOutWindow::setUpCheckOut()
{
    const std::pair<const char *, void (CheckedOutWindow::*)()> buttons[] = {
        {"BTimeOut", &CheckedOutWindow::BTimeOutClick},
        {"BAccept", &CheckedOutWindow::BAcceptClick},
        {"BSent", &CheckedOutWindow::BSentClick},
        {"BReadOnly", &CheckedOutWindow::BReadOnlyClick},
        {"BCancel", &CheckedOutWindow::BCancelClick}};
    for (const auto &[name, handler] : buttons) {
        if (QAbstractButton *b = button(name))
            connect(b, &QAbstractButton::clicked, this, handler);
    }
}

bool CheckedOutWindow::editable() const
{
    const QAbstractButton *sent = button("BSent");
    return sent && sent->isEnabled();
}

bool CheckedOutWindow::loading() const
{
    return TGetData.isActive() || m_loading;
}

void CheckedOutWindow::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    if (event->spontaneous())
        return;
    m_closeResult = CloseNone;
    m_mayClose = false;
    // Neither edit nor send until the check-out says so.
    SetReadOnlyLook(this);
    TGetData.start();
}

void CheckedOutWindow::TGetDataTimer()
{
    TGetData.stop();
    MainServices *main = MainServices::instance();
    bool done = false;
    {
        const QScopedValueRollback<bool> running(m_loading, true);
        done = main && RunCheckOut(main);
    }
    if (!done) {
        m_closeResult = CloseAbort;
        closeNow();
        return;
    }
    // Closed while the program ends during the download: the check-out is kept for the next show.
    if (!isVisible())
        return;
    for (OrderedList *list : findChildren<OrderedList *>())
        list->setMoved(false);
    main->OpenFormDataSets(this);
    m_checkedOut = true;
    CheckedOut();
}

bool CheckedOutWindow::RunCheckOut(MainServices *main)
{
    return main->CheckOutTableSet(this, m_getName, m_putName, m_userId, ReadOnlyIfBusy);
}

void CheckedOutWindow::abortLoad()
{
    m_closeResult = CloseAbort;
    closeNow();
}

bool CheckedOutWindow::CancelStep(MainServices *main)
{
    return main && main->CancelTableSet(this, m_putName);
}

bool CheckedOutWindow::SaveLocally()
{
    for (OrderedList *list : findChildren<OrderedList *>()) {
        if (!list->savePositions())
            return false;
    }
    return true;
}

void CheckedOutWindow::closeNow()
{
    m_mayClose = true;
    // Inside a close already under way (the close question) this does nothing, and that close goes on.
    close();
}

bool CheckedOutWindow::checkOutEnded() const
{
    MainServices *main = MainServices::instance();
    return !main || main->settings().ReadShopIni(QStringLiteral("Timeout"), objectName(), QStringLiteral("False")) ==
                        QLatin1String("False");
}

void CheckedOutWindow::BTimeOutClick()
{
    m_closeResult = CloseTimeout;
    if (loading() || TimeoutStep())
        closeNow();
}

void CheckedOutWindow::BAcceptClick()
{
    MainServices *main = MainServices::instance();
    if (main && editable() && !loading() && SaveLocally() && PrepareCheckIn() &&
        main->CheckInTableSet(this, m_putName, 0)) {
        CheckedIn();
        AcceptedCheckIn();
    }
}

void CheckedOutWindow::BSentClick()
{
    // A read-only window has nothing to send (its button is disabled).
    MainServices *main = MainServices::instance();
    if (!main || !editable() || loading())
        return;
    m_closeResult = CloseSent;
    if (!SaveLocally() || !PrepareCheckIn())
        return;
    // A set the server reset ended the check-out too: nothing was sent, and nothing more can be.
    const bool sent = main->CheckInTableSet(this, m_putName, ReleaseLocks);
    if (sent)
        CheckedIn();
    if (sent || checkOutEnded())
        closeNow();
}

void CheckedOutWindow::BReadOnlyClick()
{
    MainServices *main = MainServices::instance();
    if (main && !loading())
        main->ReleaseTableSet(this, m_putName);
}

void CheckedOutWindow::BCancelClick()
{
    m_closeResult = CloseCancel;
    // Before the check-out answered there is nothing to give up yet.
    if (loading()) {
        closeNow();
        return;
    }
    if (CancelStep(MainServices::instance()))
        closeNow();
}

bool CheckedOutWindow::FormCloseQuery()
{
    if (m_mayClose)
        return true;
    // The download runs: the close waits for its answer.
    if (m_loading)
        return false;
    // Closed before the check-out began: nothing was taken, and nothing is given up.
    if (TGetData.isActive())
        return m_mayClose = true;
    // A button failed after it stored its result: close now and keep the check-out, as Timeout does.
    if (m_closeResult != CloseNone) {
        if (m_checkedOut && !SaveLocally())
            return false;
        return m_mayClose = true;
    }
    MainServices *main = MainServices::instance();
    AskCloseHow(this, button("BTimeOut"), closeQuestionSaveButton(), button("BCancel"),
                main ? main->mainMessages() : QStringList(), MainServices::language());
    return m_mayClose;
}

void CheckedOutWindow::FormClose()
{
    TGetData.stop();
    // Closed without its question (the program ends): the check-out stays, and so does what was moved.
    if (m_checkedOut && !m_mayClose)
        SaveLocally();
    m_checkedOut = false;
}
