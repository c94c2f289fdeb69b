#include "app/StartUp.h"
#include "app/TFMain.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDatabase.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TFAbout.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // The strip and the tool windows under it are placed on the screen, which native Wayland refuses.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setApplicationName(QStringLiteral("Korvan Shop 6"));
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    // The standard buttons of message boxes speak the desktop's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    FAbout = new TFAbout;
    FAbout->show();
    FAbout->repaint();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvan Shop 6"));

    CreateStartUpWindows(&app, 3);

    FAbout->hide();
    const QRect work = FMain->screen()->availableGeometry();
    FMain->setGeometry(work.left(), work.top(), work.width(), 155);
    FMain->show();
    const int result = app.exec();
    app.setEnding(true);
    DMMain->FIBDatabase->disconnect();
    return result;
}
