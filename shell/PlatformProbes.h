#pragma once

class QWidget;

// What the program asks of the system about its version and look. On Linux the answers are those of the
// newest system the program knows (Vista or later), so the same branches run everywhere.
namespace PlatformProbes {

// The system's major version: 6 here, the first version with the newer look.
int windowsMajorVersion();
// Tests choose another answer (5 for the older look); 0 goes back to the system's.
void setWindowsMajorVersion(int major);

// True when the major version is above 5.
bool IsVista();
// Gives a tree view the explorer look (arrows, whole-row focus) on Vista or later.
void SetExplorerTheme(QWidget *tree);
// On Vista or later, a form whose font is not "Segoe UI" switches to it, one point larger, when that font
// is installed; otherwise the form keeps its font.
void SetVistaFont(QWidget *form);

} // namespace PlatformProbes
