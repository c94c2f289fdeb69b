#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QDomElement;
class QWidget;

// A font as "GlobalOptions.xml" describes it; empty texts and sizes below 1 leave a font's own setting.
struct TMyFont
{
    QString Name;
    int Size = 0;
    QString Color; // a colour text ("clNavy", "$00FF0000", "255")
    QString Style; // holds "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" anywhere in the text
};

// A named row style of the grids ("WasUpdate", "NoVisible", ...).
struct TRowHighLight
{
    QString Name;
    TMyFont Font;
    QString Background;
};

// The grid look the main window reads once and applies to the grids and edits of every window.
struct TDBGridSetupOptions
{
    QString Color;
    QString EvenRowColor;
    QString FixedColor;
    QString FooterColor;
    QString OddRowColor;
    TMyFont Font;
    TMyFont TitleFont;
    TMyFont FooterFont;
    int RowHeight = 0;
    int TitleHeight = 0;
    QList<TRowHighLight> SpecialRows;
};

// Reads the four attributes Name, Size, Color and Style of a font element.
void ReadMyFont(const QDomElement &element, TMyFont &font);
// Gives a font (and its colour, which a Qt font does not carry) the non-empty parts of M; styles are only
// added, never taken away.
void ApplyMyFont(QFont &font, QColor &color, const TMyFont &m);
// The same for a widget: its font and its text colour.
void ApplyMyFont(QWidget *widget, const TMyFont &m);
// Gives a grid cell the look of the named row style (the first one with that exact name); a name that no
// style has changes nothing. Called several times for one cell, later styles win where they set something.
void ApplySpecialRow(QFont &font, QColor &fontColor, QColor &background, const QString &name,
                     const TDBGridSetupOptions &options);
// Reads the grid look from a "GlobalOptions.xml": the ThemeVista section, or ThemeXP when vista is false.
// False when the file cannot be read as XML; the options are then left as they were.
bool ReadGridOptions(const QString &fileName, bool vista, TDBGridSetupOptions &options);
