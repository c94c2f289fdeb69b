/*
 * Builds a menu from a list of actions and opens it at the point where the user asked for it.
 */
#include "platform/ui/ContextMenu.h"

#include <QMenu>
#include <QWidget>

QMenu *NewContextMenu(QWidget *parent, const char *objectName, const QList<QAction *> &actions)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(objectName));
    for (QAction *a : actions) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    return menu;
}

void AttachContextMenu(QWidget *owner, QMenu *menu)
{
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context object, so deleting the menu also ends the connection.
    QObject::connect(owner, &QWidget::customContextMenuRequested, menu,
                     [menu, owner](const QPoint &at) { menu->popup(owner->mapToGlobal(at)); });
}
