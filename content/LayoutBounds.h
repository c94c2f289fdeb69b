#pragma once

#include <QString>

class QWidget;

// A window's bounds and other sizes of its layout in the layout store (the shop's FormDesign.ini), in the
// window's own section; nothing is kept without a store.
namespace LayoutBounds {

// False when the store holds no bounds for the window (it keeps its place).
bool restore(QWidget *window);
void save(const QWidget *window);
// One number of the window's section; -1 when missing.
int readNumber(const QWidget *window, const QString &key);
void writeNumber(const QWidget *window, const QString &key, int value);

} // namespace LayoutBounds
