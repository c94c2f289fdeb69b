/*
 * Ties tabs to windows by keeping a guarded pointer to the window in the tab's data. A pick by the
 * user leaves as windowChosen, from a click or from a change of the current tab. While code adds,
 * removes or selects a tab, m_selecting mutes the change signal.
 */
#include "shell/TWindowBar.h"

TWindowBar::TWindowBar(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("TCWindows"));
    setDocumentMode(true);
    setExpanding(false);
    setDrawBase(false);
    setIconSize(QSize(16, 16));
    setElideMode(Qt::ElideRight);
    // A click on the tab that is already current changes nothing in the bar, so currentChanged
    // alone would miss it.
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (QWidget *w = windowAt(index))
            emit windowChosen(w);
    });
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (m_selecting)
            return;
        if (QWidget *w = windowAt(index))
            emit windowChosen(w);
    });
}

int TWindowBar::addWindowTab(const QString &caption, QWidget *window)
{
    const QIcon icon = m_nextIcon;
    m_nextIcon = QIcon();
    // The first tab added becomes current by itself, which must not count as a pick.
    m_selecting = true;
    const int index = addTab(icon, caption);
    setTabData(index, QVariant::fromValue(QPointer<QWidget>(window)));
    m_selecting = false;
    return index;
}

void TWindowBar::removeWindowTab(QWidget *window)
{
    const int index = indexOfWindow(window);
    if (index >= 0) {
        m_selecting = true;
        removeTab(index);
        m_selecting = false;
    }
}

int TWindowBar::indexOfWindow(const QWidget *window) const
{
    for (int i = 0; i < count(); ++i) {
        if (windowAt(i) == window)
            return i;
    }
    return -1;
}

void TWindowBar::selectWindowTab(QWidget *window)
{
    const int index = indexOfWindow(window);
    if (index >= 0 && index != currentIndex()) {
        m_selecting = true;
        setCurrentIndex(index);
        m_selecting = false;
    }
}

QWidget *TWindowBar::windowAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    // The QPointer reads as null once the window is destroyed, so a leftover tab yields no
    // dangling pointer.
    return tabData(index).value<QPointer<QWidget>>().data();
}
