/*
 * Stores a window's position and size as four numbers in the section named after its objectName.
 * Without a store file, reads give -1 and writes do nothing.
 */
#include "content/LayoutBounds.h"

#include "platform/os/IniFile.h"
#include "platform/ui/LayoutStore.h"

#include <QWidget>

bool LayoutBounds::restore(QWidget *window)
{
    const int left = readNumber(window, QStringLiteral("Left"));
    const int top = readNumber(window, QStringLiteral("Top"));
    const int width = readNumber(window, QStringLiteral("Width"));
    const int height = readNumber(window, QStringLiteral("Height"));
    // A missing number reads as -1 and refuses the whole set. Other negative positions pass, such
    // as Left -1200 on a monitor to the left.
    if (width <= 0 || height <= 0 || left == -1 || top == -1)
        return false;
    // A stored size below the window's present minimum is raised to it.
    window->setGeometry(left, top, qMax(width, window->minimumWidth()), qMax(height, window->minimumHeight()));
    return true;
}

void LayoutBounds::save(const QWidget *window)
{
    const QRect g = window->geometry();
    writeNumber(window, QStringLiteral("Left"), g.left());
    writeNumber(window, QStringLiteral("Top"), g.top());
    writeNumber(window, QStringLiteral("Width"), g.width());
    writeNumber(window, QStringLiteral("Height"), g.height());
}

int LayoutBounds::readNumber(const QWidget *window, const QString &key)
{
    const QString file = LayoutStore::fileName();
    if (file.isEmpty())
        return -1;
    bool ok = false;
    // Missing or non-numeric text fails the conversion and gives -1.
    const int value = IniFile(file).readString(window->objectName(), key).toInt(&ok);
    return ok ? value : -1;
}

void LayoutBounds::writeNumber(const QWidget *window, const QString &key, int value)
{
    const QString file = LayoutStore::fileName();
    if (file.isEmpty())
        return;
    try {
        IniFile(file).writeString(window->objectName(), key, QString::number(value));
    } catch (const IniWriteError &) {
        // A layout that cannot be kept is only a layout.
    }
}
