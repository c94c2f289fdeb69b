#include "shell/CheckedOutWindow.h"

#include "shell/MainServices.h"
#include "shell/WindowLooks.h"

#include <QAbstractButton>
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
    return findChild<QAbstractButton *>(QLatin1String(name));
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

void CheckedOutWindow::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    if (event->spontaneous())
        return;
    m_mayClose = false;
    // Neither edit nor send until the check-out says so.
    SetReadOnlyLook(this);
    TGetData.start();
}

void CheckedOutWindow::TGetDataTimer()
{
    MainServices *main = MainServices::instance();
    if (!main || !main->CheckOutTableSet(this, m_getName, m_putName, m_userId, ReadOnlyIfBusy)) {
        closeNow();
        return;
    }
    main->OpenFormDataSets(this);
    CheckedOut();
}

void CheckedOutWindow::closeNow()
{
    m_mayClose = true;
    // Inside a close already under way (the close question) this does nothing, and that close goes on.
    close();
}

void CheckedOutWindow::BTimeOutClick()
{
    if (SaveLocally())
        closeNow();
}

void CheckedOutWindow::BAcceptClick()
{
    MainServices *main = MainServices::instance();
    if (main && SaveLocally())
        main->CheckInTableSet(this, m_putName, 0);
}

void CheckedOutWindow::BSentClick()
{
    MainServices *main = MainServices::instance();
    if (main && SaveLocally() && main->CheckInTableSet(this, m_putName, ReleaseLocks))
        closeNow();
}

void CheckedOutWindow::BReadOnlyClick()
{
    if (MainServices *main = MainServices::instance())
        main->ReleaseTableSet(this, m_putName);
}

void CheckedOutWindow::BCancelClick()
{
    MainServices *main = MainServices::instance();
    if (main && main->CancelTableSet(this, m_putName))
        closeNow();
}

bool CheckedOutWindow::FormCloseQuery()
{
    if (m_mayClose)
        return true;
    MainServices *main = MainServices::instance();
    AskCloseHow(this, button("BTimeOut"), button("BSent"), button("BCancel"),
                main ? main->mainMessages() : QStringList(), MainServices::language());
    return m_mayClose;
}
