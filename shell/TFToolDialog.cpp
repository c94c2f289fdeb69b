/*
 * Reports a dialog's showing, hiding, activation and title changes to WindowTabs, each after
 * QDialog has handled the event. Spontaneous shows and hides come from the window system, as when
 * minimising, and leave the tab alone.
 */
#include "shell/TFToolDialog.h"

#include "shell/WindowTabs.h"

#include <QEvent>
#include <QShowEvent>

TFToolDialog::TFToolDialog(QWidget *parent) : QDialog(parent)
{
}

void TFToolDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        WindowTabs::shown(this, m_iconName);
}

void TFToolDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        WindowTabs::removed(this);
}

void TFToolDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        WindowTabs::activated(this);
    else if (event->type() == QEvent::WindowTitleChange)
        WindowTabs::retitled(this);
}
