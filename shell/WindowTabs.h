#pragma once

#include <QString>

class QWidget;

// The tab protocol of the main window's window bar, the same for every window that shows there: its show
// adds its tab (with its icon) and selects it, its activation selects it, a new caption renames it, and its
// close removes it. Without a main window nothing happens.
namespace WindowTabs {

void shown(QWidget *window, const QString &iconName);
void activated(QWidget *window);
void retitled(QWidget *window);
void removed(QWidget *window);

} // namespace WindowTabs
