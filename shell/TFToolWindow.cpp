#include "shell/TFToolWindow.h"

#include "platform/os/IniFile.h"
#include "platform/ui/LayoutStore.h"
#include "shell/KShopApplication.h"
#include "shell/ProgramIcons.h"
#include "shell/TFMain.h"
#include "shell/TWindowBar.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

TFToolWindow::TFToolWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
}

void TFToolWindow::restorePlace()
{
    const IniFile ini(m_placementFile);
    const QString section = objectName();
    bool ok[4] = {};
    const int left = ini.readString(section, QStringLiteral("Left")).toInt(&ok[0]);
    const int top = ini.readString(section, QStringLiteral("Top")).toInt(&ok[1]);
    const int width = ini.readString(section, QStringLiteral("Width")).toInt(&ok[2]);
    const int height = ini.readString(section, QStringLiteral("Height")).toInt(&ok[3]);
    if (!m_placementFile.isEmpty() && ok[0] && ok[1] && ok[2] && ok[3] && width > 0 && height > 0) {
        setGeometry(left, top, qMax(width, minimumWidth()), qMax(height, minimumHeight()));
        return;
    }
    // Never shown in this shop: just under the strip.
    if (FMain)
        move(FMain->geometry().left(), FMain->frameGeometry().bottom() + 4);
}

void TFToolWindow::savePlace()
{
    if (m_placementFile.isEmpty())
        return;
    try {
        IniFile ini(m_placementFile);
        const QString section = objectName();
        const QRect g = geometry();
        ini.writeString(section, QStringLiteral("Height"), QString::number(g.height()));
        ini.writeString(section, QStringLiteral("Left"), QString::number(g.left()));
        const QScreen *s = screen();
        ini.writeString(section, QStringLiteral("PixelsPerInch"),
                        QString::number(s ? qRound(s->logicalDotsPerInch()) : 96));
        ini.writeString(section, QStringLiteral("Top"), QString::number(g.top()));
        ini.writeString(section, QStringLiteral("Width"), QString::number(g.width()));
    } catch (const IniWriteError &) {
        // A layout that cannot be kept is only a layout.
    }
}

void TFToolWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Each shop keeps its own layouts: a window shown first in this shop takes its place from there.
    const QString file = LayoutStore::fileName();
    if (!m_placed || file != m_placementFile) {
        m_placed = true;
        m_placementFile = file;
        restorePlace();
    }
    const QIcon icon = ProgramIcons::icon(m_iconName);
    setWindowIcon(icon);
    if (!FMain)
        return;
    if (FMain->TCWindows->indexOfWindow(this) < 0) {
        FMain->TCWindows->setNextIcon(icon);
        FMain->TCWindows->addWindowTab(windowTitle(), this);
    }
    FMain->TCWindows->selectWindowTab(this);
    FMain->AWinSwitchExecute(this);
}

void TFToolWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        savePlace();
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
