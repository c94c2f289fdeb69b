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
    if (main && main->isBusy() && MainGeometry::busySwallows(event, receiver, [this](const QObject *o) {
            return m_isStopControl && m_isStopControl(o);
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

bool KShopApplication::hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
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
