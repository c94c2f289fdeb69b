#pragma once

#include <QString>

// The plain text on the program's clipboard, for pasting as text.
QString ClipboardPlainText();
