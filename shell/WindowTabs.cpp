/*
 * Keeps the main window's bar in step with the windows that report to it. Showing and activating a
 * window both select its tab and then run the main window's switch action for it, in that order.
 */
#include "shell/WindowTabs.h"

#include "shell/MainServices.h"
#include "shell/ProgramIcons.h"
#include "shell/TWindowBar.h"

#include <QWidget>

void WindowTabs::shown(QWidget *window, const QString &iconName)
{
    const QIcon icon = ProgramIcons::icon(iconName);
    // The window gets its icon even when there is no main window.
    window->setWindowIcon(icon);
    MainServices *main = MainServices::instance();
    if (!main)
        return;
    TWindowBar *bar = main->windowBar();
    // A window shown again keeps its tab instead of getting a second one; the icon is handed over
    // before the tab is added.
    if (bar->indexOfWindow(window) < 0) {
        bar->setNextIcon(icon);
        bar->addWindowTab(window->windowTitle(), window);
    }
    bar->selectWindowTab(window);
    main->AWinSwitchExecute(window);
}

void WindowTabs::activated(QWidget *window)
{
    if (MainServices *main = MainServices::instance()) {
        main->windowBar()->selectWindowTab(window);
        main->AWinSwitchExecute(window);
    }
}

void WindowTabs::retitled(QWidget *window)
{
    if (MainServices *main = MainServices::instance()) {
        const int index = main->windowBar()->indexOfWindow(window);
        if (index >= 0)
            main->windowBar()->setTabText(index, window->windowTitle());
    }
}

void WindowTabs::removed(QWidget *window)
{
    if (MainServices *main = MainServices::instance())
        main->windowBar()->removeWindowTab(window);
}
