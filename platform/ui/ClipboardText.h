#pragma once

#include <QString>

#include <functional>

// The text the platform's widgets copy (a grid's cells) goes through the program's clipboard object,
// which the shell installs here at start; without one it goes to the system clipboard as it is.
void SetClipboardText(const QString &text);
void SetClipboardTextWriter(std::function<void(const QString &)> writer);
