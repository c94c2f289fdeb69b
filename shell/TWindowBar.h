#pragma once

#include <QIcon>
#include <QPointer>
#include <QTabBar>

// The bar under the main window strip: one tab per open tool window, holding the window's caption and
// the window itself. The icon slot holds the icon for the next tab added; adding a tab empties it.
class TWindowBar : public QTabBar
{
    Q_OBJECT
public:
    explicit TWindowBar(QWidget *parent = nullptr);

    void setNextIcon(const QIcon &icon) { m_nextIcon = icon; }
    QIcon nextIcon() const { return m_nextIcon; }

    int addWindowTab(const QString &caption, QWidget *window);
    void removeWindowTab(QWidget *window);
    int indexOfWindow(const QWidget *window) const;
    void selectWindowTab(QWidget *window);
    QWidget *windowAt(int index) const;

signals:
    // The user picked a tab.
    void windowChosen(QWidget *window);

private:
    QIcon m_nextIcon;
    bool m_selecting = false;
};
