/*
 * Filters input while the main window is busy, turns escaped exceptions into an error box, and
 * holds the application title and Qt's translated texts. While busy, notify notes modal windows as
 * they are shown and lets takesInputWhileBusy say which targets may still get input; what is not
 * swallowed goes on to Qt. Exceptions caught in notify and those passed to reportException meet in
 * showException, which drops them in several states.
 */
#include "shell/KShopApplication.h"

#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainGeometry.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TFErrorReport.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QWidget>

#include <exception>

KShopApplication::KShopApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool KShopApplication::notify(QObject *receiver, QEvent *event)
{
    const MainServices *main = MainServices::instance();
    // Input comes to a window first, which hands it to the widget it is meant for: the filter looks at
    // the widget only.
    if (main && main->isBusy() && receiver->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(receiver);
        // Noted before the filter below runs, so a dialog opened during the busy time can be used
        // at once.
        if (event->type() == QEvent::Show && widget->isWindow() && widget->isModal())
            m_modalsWhileBusy << widget;
        if (MainGeometry::busySwallows(event, receiver, [this](const QObject *o) { return takesInputWhileBusy(o); }))
            return true;
    }
    // Qt's event loop cannot carry an exception, so it has to end here; the event then counts as
    // not handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown error"));
    }
    return false;
}

bool KShopApplication::takesInputWhileBusy(const QObject *target)
{
    if (m_isStopControl && m_isStopControl(target))
        return true;
    // A QPointer turns null when its window is destroyed; such entries are cleared out first.
    m_modalsWhileBusy.removeAll(nullptr);
    if (m_modalsWhileBusy.isEmpty() || !target->isWidgetType())
        return false;
    // A pop-up (a combo box's list) belongs to the window of the widget that opened it.
    const QWidget *window = static_cast<const QWidget *>(target)->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    for (const QPointer<QWidget> &modal : std::as_const(m_modalsWhileBusy)) {
        // A dialog that was closed but not destroyed is still listed, so visibility is tested too.
        if (modal == window && modal->isVisible())
            return true;
    }
    return false;
}

void KShopApplication::reportException(const QString &text)
{
    if (auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance()))
        app->showException(text);
}

void KShopApplication::setTitle(const QString &title)
{
    if (auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance()))
        app->m_title = title;
}

QString KShopApplication::title()
{
    const auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance());
    return app && !app->m_title.isEmpty() ? app->m_title : QCoreApplication::applicationName();
}

void KShopApplication::setLanguage(const QString &languageName)
{
    // The old translator goes first, so a language Qt has no texts for falls back to English
    // instead of keeping the previous language.
    if (m_qtTexts) {
        removeTranslator(m_qtTexts);
        delete m_qtTexts;
        m_qtTexts = nullptr;
    }
    const QLocale::Language language = LanguageOf(languageName);
    if (language == QLocale::AnyLanguage)
        return;
    auto *texts = new QTranslator(this);
    if (texts->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        installTranslator(texts)) {
        m_qtTexts = texts;
    } else {
        delete texts;
    }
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
    // Handlers can still throw while the box is up; the flag drops such an error instead of
    // stacking a second box, and lastError keeps the first.
    m_inBox = true;
    ModalLayer::messageBox(activeWindow(), text, title(), ModalLayer::MbIconError);
    m_inBox = false;
}
