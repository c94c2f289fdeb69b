#pragma once

#include <QString>

// What the HTML editor's style dialogs and inspector make of the style values the browser reports, and
// the values they write back; no widget.

// A colour as the browser reports it ("rgb(1, 2, 3)") as a colour text ("#010203"); any other text stays.
QString CssColorText(const QString &value);

// The address inside a background picture value ("url("a b.png")" gives a b.png); "none" in any letter case
// and an empty value give an empty text.
QString CssUrlPath(const QString &value);
// The background picture value of a field: "none" for none in any letter case, nothing (no picture) for an
// empty field, else the address as a quoted url, escaped so it cannot end the value.
QString CssUrlValue(const QString &field);

// The five text decorations of the full style dialog.
struct TextDecorations
{
    bool blink = false;
    bool lineThrough = false;
    bool overline = false;
    bool underline = false;
    bool none = false;
};
TextDecorations ParseTextDecoration(const QString &value);
// The lines that are on, in CSS order; "none" when only none is on; empty when nothing is.
QString TextDecorationValue(const TextDecorations &decorations);
