#include "app/StartUp.h"

#include "app/TFMain.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/windows/TFSystemTalk.h"
#include "platform/db/FbDatabase.h"
#include "platform/os/StopRequest.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TFAbout.h"
#include "shell/TFErrorReport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <csignal>
#include <cstdlib>

namespace {

bool loopReturned = false;

// The platform ends the program with exit() when its display goes away, from inside the loop.
void keepDataOnExit()
{
    if (loopReturned || !FMain)
        return;
    if (QThread::currentThread() == FMain->thread()) {
        FMain->keepDataAtExit();
        return;
    }
    QSemaphore done;
    QMetaObject::invokeMethod(
        FMain,
        [&done] {
            FMain->keepDataAtExit();
            done.release();
        },
        Qt::QueuedConnection);
    done.tryAcquire(1, 3000);
}

// A write to a broken connection (the display gone) would end the program at once, before it keeps what
// its windows hold; the write fails instead and the platform ends the program. A handler, unlike an
// ignored signal, is not handed down to the programs this one starts.
void onBrokenPipe(int)
{
}

} // namespace

void CreateStartUpWindows(QObject *dataModuleOwner, int minimumSplashSeconds)
{
    FMain = new TFMain;
    FMain->minimumSplashSeconds = minimumSplashSeconds;
    FMain->FormCreate();
    DMMain = new TDMMain(dataModuleOwner);
    auto *report = new TFErrorReport;
    DMMain->setErrorReport(report);
    QObject::connect(report, &TFErrorReport::shown, []() {
        if (FMain)
            FMain->Busy = false;
    });
    FConnectParam = new TFConnectParam(&FMain->settings());
    FLogView = new TFLogView(FMain->languageContext());
    FLogView->setConnectParams(&FConnectParam->params());
    FServerGo = new TFServerGo(FLogView, FMain->languageContext());
    FServerGo->setShopSettings(&FMain->settings());
    FServerGo->setBusyFlag(FMain);
    FServerGo->setDataModule(DMMain);
    FSystemTalk = new TFSystemTalk;
    FSystemTalk->setConnectParams(&FConnectParam->params());
    FSystemTalk->setRequestLog(&FLogView->engine()->log());
    // While the main window is busy only the gateway's stop controls take input.
    if (auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance()))
        app->setStopControls([](const QObject *o) { return FServerGo && FServerGo->isStopControl(o); });
}

void DeleteStartUpWindows()
{
    if (auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance()))
        app->setStopControls({});
    TFErrorReport *report = DMMain ? DMMain->errorReport() : nullptr;
    if (DMMain)
        DMMain->setErrorReport(nullptr);
    delete FSystemTalk;
    delete FServerGo;
    delete FLogView;
    delete FMain;
    delete FConnectParam;
    delete report;
    // Each clears its own global reference.
    delete DMMain;
}

int RunProgram(KShopApplication &app, int minimumSplashSeconds)
{
    // A stop signal the main thread does not take within this time ends the program from outside it.
    HardEnd::start(HardEnd::limitMs());
    struct sigaction brokenPipe = {};
    brokenPipe.sa_handler = onBrokenPipe;
    sigemptyset(&brokenPipe.sa_mask);
    brokenPipe.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &brokenPipe, nullptr);

    FAbout = new TFAbout;
    FAbout->showNow();
    KShopApplication::setTitle(QStringLiteral("Korvan Shop 6"));

    CreateStartUpWindows(&app, minimumSplashSeconds);
    std::atexit(keepDataOnExit);

    FAbout->hide();
    QObject::connect(FMain, &TFMain::programEnds, &app, &QCoreApplication::quit);
    FMain->showAsStrip();
    const int result = app.exec();
    loopReturned = true;
    // After a stop signal, what is left of the end (the database, the engine's pages) gets seconds, not more.
    if (StopRequest::requested())
        HardEnd::arm(HardEnd::limitMs());
    app.setEnding(true);
    DMMain->FIBDatabase->disconnect();
    return result;
}
