/*
 * Puts the same QAction objects on the tool bar and in the menu, so enabling or renaming one shows
 * in both.
 */
#include "shell/ActionBar.h"

#include <QMenu>
#include <QToolBar>

QMenu *SetUpActionBar(QToolBar *toolBar, QWidget *menuOwner, const QList<QAction *> &actions)
{
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions(actions);
    if (!menuOwner)
        return nullptr;
    auto *menu = new QMenu(menuOwner);
    menu->addActions(actions);
    menuOwner->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a point within the widget, but popup needs screen coordinates.
    QObject::connect(menuOwner, &QWidget::customContextMenuRequested, menu,
                     [menu, menuOwner](const QPoint &at) { menu->popup(menuOwner->mapToGlobal(at)); });
    return menu;
}
