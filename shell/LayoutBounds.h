#pragma once

#include <QString>

class QWidget;

// A window's place and other sizes of its layout in a layout store (the shop's FormDesign.ini unless a file
// is named), in the window's own section; nothing is kept without a store. The place is the window's frame,
// title bar included (Left, Top, Width, Height), and goes on the screen through MainGeometry's frame
// placement, the main window's frame margins standing in for those a hidden window no longer has: what a
// window shows is what it stores, and a stored place opens where it was.
namespace LayoutBounds {

// False when the store holds no place for the window (it keeps its own). A place off the work area, or
// larger than it, is moved (and shrunk) onto it.
bool restore(QWidget *window, const QString &file = QString());
void save(const QWidget *window, const QString &file = QString());
// One number of the window's section; -1 when missing.
int readNumber(const QWidget *window, const QString &key, const QString &file = QString());
void writeNumber(const QWidget *window, const QString &key, int value, const QString &file = QString());

} // namespace LayoutBounds
