/*
 * Carries a window's frame between the widget and four numbers in an INI section named after its
 * object name. restore and save use readNumber and writeNumber for the values, and MainGeometry
 * for the step between frame and inner area.
 */
#include "shell/LayoutBounds.h"

#include "platform/os/IniFile.h"
#include "platform/ui/LayoutStore.h"
#include "shell/MainGeometry.h"
#include "shell/MainServices.h"

#include <QWidget>

namespace {

QString storeOf(const QString &file)
{
    return file.isEmpty() ? LayoutStore::fileName() : file;
}

// The main window is framed and shown while the others come and go: its margins are those of the frame
// around any of them.
const QWidget *framedAlike(const QWidget *window)
{
    MainServices *main = MainServices::instance();
    const QWidget *strip = main ? main->mainWidget() : nullptr;
    // Null for the main window itself, which cannot lend margins to itself, and while there is no
    // main window.
    return strip != window ? strip : nullptr;
}

} // namespace

bool LayoutBounds::restore(QWidget *window, const QString &file)
{
    const int left = readNumber(window, QStringLiteral("Left"), file);
    const int top = readNumber(window, QStringLiteral("Top"), file);
    const int width = readNumber(window, QStringLiteral("Width"), file);
    const int height = readNumber(window, QStringLiteral("Height"), file);
    // A missing number reads as -1 and so fails this test. Other negative positions pass, as on a
    // screen left of the primary one.
    if (width <= 0 || height <= 0 || left == -1 || top == -1)
        return false;
    MainGeometry::placeFrame(window, QRect(left, top, width, height), framedAlike(window));
    return true;
}

void LayoutBounds::save(const QWidget *window, const QString &file)
{
    const QRect frame = MainGeometry::storedFrame(window, framedAlike(window));
    writeNumber(window, QStringLiteral("Left"), frame.left(), file);
    writeNumber(window, QStringLiteral("Top"), frame.top(), file);
    writeNumber(window, QStringLiteral("Width"), frame.width(), file);
    writeNumber(window, QStringLiteral("Height"), frame.height(), file);
}

int LayoutBounds::readNumber(const QWidget *window, const QString &key, const QString &file)
{
    const QString store = storeOf(file);
    if (store.isEmpty())
        return -1;
    bool ok = false;
    const int value = IniFile(store).readString(window->objectName(), key).toInt(&ok);
    // A text that is not a number counts as missing.
    return ok ? value : -1;
}

void LayoutBounds::writeNumber(const QWidget *window, const QString &key, int value, const QString &file)
{
    const QString store = storeOf(file);
    if (store.isEmpty())
        return;
    // Caught for each number separately, so one failed write does not stop the next, and the
    // caller is not told.
    try {
        IniFile(store).writeString(window->objectName(), key, QString::number(value));
    } catch (const IniWriteError &) {
        // A layout that cannot be kept is only a layout.
    }
}
