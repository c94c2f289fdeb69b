#include "app/StartUp.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "shell/KShopApplication.h"

int main(int argc, char *argv[])
{
    // The strip and the tool windows under it are placed on the screen, which native Wayland refuses.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setApplicationName(QStringLiteral("Korvan Shop 6"));
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    return RunProgram(app);
}
