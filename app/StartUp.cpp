#include "app/StartUp.h"

#include "app/TFMain.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/windows/TFSystemTalk.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TFErrorReport.h"

#include <QCoreApplication>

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
