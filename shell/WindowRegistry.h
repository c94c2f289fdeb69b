#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The actions of the main window's strip that open windows. A window's own file registers the action that
// opens it, so the main window needs to know no window: an action nobody registered stays disabled.
namespace WindowRegistry {

using Opener = std::function<void()>;

// Returns true, so that a window's file can register at start-up by initialising a constant with it.
bool add(const QString &action, Opener opener);
// The opener of an action, or an empty one.
Opener opener(const QString &action);
QStringList actions();

// Shows a tool window from its one global reference, creating it on first use.
template<class Window> void showToolWindow(Window *&reference)
{
    if (!reference)
        reference = new Window;
    reference->show();
    reference->raise();
    reference->activateWindow();
}

// Registers the action that shows a tool window held in its global reference.
template<class Window> bool addToolWindow(const QString &action, Window *&reference)
{
    return add(action, [&reference]() { showToolWindow(reference); });
}

} // namespace WindowRegistry
