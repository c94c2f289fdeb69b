#pragma once

#include <QList>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

// A list's actions on its tool bar (texts only) and, when a widget is given, as the pop-up menu of that
// widget (a grid's view, a tree's viewport); returns the menu, or none.
QMenu *SetUpActionBar(QToolBar *toolBar, QWidget *menuOwner, const QList<QAction *> &actions);
