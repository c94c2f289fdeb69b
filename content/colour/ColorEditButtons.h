#pragma once

#include <functional>

class QLineEdit;

// The buttons of the HTML editor's colour edits, inside the edit at its right end. The picker button opens
// the colour picker under the edit; a picked colour goes into the edit, which is painted in it, and then
// picked runs (the edit's own change handler does not, as the user did not type).
void AddColorPickerButton(QLineEdit *edit, std::function<void()> picked);
// A button listing the colours the edit held when its dialog was last confirmed (RememberColor); choosing
// one works as picking it.
void AddRecentColorsButton(QLineEdit *edit, std::function<void()> picked);
void RememberColor(QLineEdit *edit);
