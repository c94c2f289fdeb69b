#include "shell/KShopApplication.h"

#include "platform/ui/ModalLayer.h"
#include "shell/MainGeometry.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TFErrorReport.h"

#include <exception>

KShopApplication::KShopApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool KShopApplication::notify(QObject *receiver, QEvent *event)
{
    const MainServices *main = MainServices::instance();
    // Input reaches a window first and is then sent on to its widget, where the flag decides. A box or
    // dialog that a long operation shows waits for its answer: the flag lets it through.
    if (main && main->isBusy() && receiver->isWidgetType() &&
        MainGeometry::busySwallows(event, receiver, [this](const QObject *o) {
            const QWidget *modal = QApplication::activeModalWidget();
            return (m_isStopControl && m_isStopControl(o)) ||
                   (modal && static_cast<const QWidget *>(o)->window() == modal);
        }))
        return true;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown error"));
    }
    return false;
}

void KShopApplication::reportException(const QString &text)
{
    if (auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance()))
        app->showException(text);
}

void KShopApplication::showException(const QString &text)
{
    const bool reportShowing = DMMain && DMMain->errorReport() && DMMain->errorReport()->isShowing();
    if (m_ending || m_quiet || reportShowing || m_inBox)
        return;
    m_lastError = text;
    m_inBox = true;
    ModalLayer::messageBox(activeWindow(), text, applicationDisplayName(), ModalLayer::MbIconError);
    m_inBox = false;
}
