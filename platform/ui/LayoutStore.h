#pragma once

#include <QString>

// The window layout store: the INI file in which grids keep their column order, visibility and widths.
// The program points it at the shop's "FormDesign.ini" whenever a shop is opened; empty, nothing is kept.
namespace LayoutStore {

QString fileName();
void setFileName(const QString &fileName);

} // namespace LayoutStore
