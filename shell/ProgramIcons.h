#pragma once

#include <QIcon>
#include <QString>

// The program's own icons, one SVG per action or window in the Icons folder beside the program.
namespace ProgramIcons {
QIcon icon(const QString &name);
}
