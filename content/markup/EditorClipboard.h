#pragma once

#include <QString>

// The plain text on the clipboard, for pasting as text, read through a clipboard object of its own.
QString ClipboardPlainText();
