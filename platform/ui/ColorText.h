#pragma once

#include <QColor>
#include <QString>

// Colour texts as the program's settings files write them: a colour constant name ("clWindow",
// "clNavy"), or a number, decimal or hexadecimal after "$", holding blue, green and red from the high
// byte down (red in the lowest byte); negative numbers (top bit set) name a system colour by index.
namespace ColorText {

// The colour a text names; an invalid colour when the text is no colour or names none ("clNone",
// "clDefault"), so callers leave their own colour as it is.
QColor toColor(const QString &text);
// The colour a number of that layout stands for.
QColor fromValue(qint64 value);

} // namespace ColorText
