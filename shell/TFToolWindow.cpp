#include "shell/TFToolWindow.h"

#include "shell/KShopApplication.h"
#include "shell/ProgramIcons.h"
#include "shell/TFMain.h"
#include "shell/TWindowBar.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

TFToolWindow::TFToolWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
}

void TFToolWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || !FMain)
        return;
    const QIcon icon = ProgramIcons::icon(m_iconName);
    setWindowIcon(icon);
    if (FMain->TCWindows->indexOfWindow(this) < 0) {
        FMain->TCWindows->setNextIcon(icon);
        FMain->TCWindows->addWindowTab(windowTitle(), this);
    }
    FMain->TCWindows->selectWindowTab(this);
    FMain->AWinSwitchExecute(this);
}

void TFToolWindow::closeEvent(QCloseEvent *event)
{
    // An error must not cross Qt's close handling; the window then stays open with its tab.
    try {
        if (!FormCloseQuery()) {
            event->ignore();
            return;
        }
        FormClose();
    } catch (const std::exception &e) {
        event->ignore();
        KShopApplication::reportException(QString::fromLocal8Bit(e.what()));
        return;
    }
    event->accept();
    if (FMain) {
        FMain->TCWindows->removeWindowTab(this);
        FMain->CloseFormDataSets(this);
    }
}

void TFToolWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!FMain)
        return;
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FMain->TCWindows->selectWindowTab(this);
        FMain->AWinSwitchExecute(this);
    } else if (event->type() == QEvent::WindowTitleChange) {
        const int index = FMain->TCWindows->indexOfWindow(this);
        if (index >= 0)
            FMain->TCWindows->setTabText(index, windowTitle());
    } else if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) && !m_placing) {
        // Maximising means the work area under the strip, beside the system talk window.
        m_placing = true;
        QTimer::singleShot(0, this, [this]() {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            if (FMain)
                FMain->PlaceChildWindow(this);
            m_placing = false;
        });
    }
}

void TFToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (FMain)
        FMain->KeyPressHook(event->key());
    QWidget::keyPressEvent(event);
}
