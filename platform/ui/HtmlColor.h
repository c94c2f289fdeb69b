#pragma once

#include <QColor>
#include <QString>

// Colour values as the program's colour edits, pickers and grids keep them: red, green and blue in the three
// low bytes (red lowest); a high byte of 2 marks a palette-relative colour (web-safe snapping makes them),
// a set top bit a system colour. Colour texts are "#" and six upper-case hexadecimal digits.
using TColor = quint32;

inline constexpr TColor clNoneColor = 0x1FFFFFFF;
inline constexpr TColor clDefaultColor = 0x20000000;

// The colour of an HTML colour text: "#RRGGBB", six digits alone (more characters are ignored) or a colour
// name in any letter case; an empty text is white, anything else (#f00, "transparent", a broken text) black.
TColor HTMLColorToColor(const QString &text);
// The colour of a lower-case colour name (the CSS colour keywords, "grey" spellings only as "lightgrey");
// black when the name is not one.
TColor ColorNameToColor(const QString &name);
// Six hexadecimal digits, or seven with a leading "#"; none (clNoneColor) for anything else.
TColor HexToColor(const QString &text);
// The prefix and six upper-case digits; system colours as they show now; empty for none and default.
QString ColorToHex(TColor color, const QString &prefix);
// Every channel to the nearest multiple of 51, as a palette-relative colour.
TColor WebSafeColor(TColor color);
// Between colour values and Qt's colours (none and default give an invalid colour).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor &color);
// Whether the text is a colour: "#RRGGBB", six digits alone or a colour name (any letter case).
bool IsHTMLColor(const QString &text);
