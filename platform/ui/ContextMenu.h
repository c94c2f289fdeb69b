#pragma once

#include <QList>

class QAction;
class QMenu;
class QWidget;

// A menu of actions, a null entry standing for a separator; the menu belongs to parent.
QMenu *NewContextMenu(QWidget *parent, const char *objectName, const QList<QAction *> &actions);

// The menu pops up where the user asks for a context menu on owner (a view's viewport, as a rule).
void AttachContextMenu(QWidget *owner, QMenu *menu);
