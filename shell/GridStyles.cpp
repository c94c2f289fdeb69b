/*
 * Loads the grids' fonts, colours and row styles from an XML file and puts them on cells and
 * widgets. ReadGridOptions fills the options through ReadMyFont, and ApplySpecialRow later picks a
 * style by name and passes its font to ApplyMyFont. Colours stay text until they are applied, and
 * one that cannot be turned into a valid colour leaves the old colour in place.
 */
#include "shell/GridStyles.h"

#include "platform/ui/ColorText.h"

#include <QDomDocument>
#include <QFile>
#include <QPalette>
#include <QWidget>

void ReadMyFont(const QDomElement &element, TMyFont &font)
{
    font.Name = element.attribute(QStringLiteral("Name"));
    bool ok = false;
    // A missing or non-numeric size becomes 0, which ApplyMyFont takes as no size given.
    const int size = element.attribute(QStringLiteral("Size")).trimmed().toInt(&ok);
    font.Size = ok ? size : 0;
    font.Color = element.attribute(QStringLiteral("Color"));
    font.Style = element.attribute(QStringLiteral("Style"));
}

void ApplyMyFont(QFont &font, QColor &color, const TMyFont &m)
{
    if (!m.Color.isEmpty()) {
        const QColor c = ColorText::toColor(m.Color);
        if (c.isValid())
            color = c;
    }
    if (!m.Name.isEmpty())
        font.setFamily(m.Name);
    if (m.Size >= 1)
        font.setPointSize(m.Size);
    if (!m.Style.isEmpty()) {
        if (m.Style.contains(QLatin1String("fsBold")))
            font.setBold(true);
        if (m.Style.contains(QLatin1String("fsItalic")))
            font.setItalic(true);
        if (m.Style.contains(QLatin1String("fsUnderline")))
            font.setUnderline(true);
        if (m.Style.contains(QLatin1String("fsStrikeOut")))
            font.setStrikeOut(true);
    }
}

void ApplyMyFont(QWidget *widget, const TMyFont &m)
{
    QFont font = widget->font();
    QPalette palette = widget->palette();
    QColor color = palette.color(QPalette::Text);
    const QColor before = color;
    ApplyMyFont(font, color, m);
    widget->setFont(font);
    // The palette is set only on a real change, so otherwise the widget goes on inheriting its
    // colours. Three roles are needed because edits, labels and buttons draw their text with
    // different ones.
    if (color != before) {
        palette.setColor(QPalette::Text, color);
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::ButtonText, color);
        widget->setPalette(palette);
    }
}

void ApplySpecialRow(QFont &font, QColor &fontColor, QColor &background, const QString &name,
                     const TDBGridSetupOptions &options)
{
    for (const TRowHighLight &style : options.SpecialRows) {
        if (style.Name != name)
            continue;
        if (!style.Background.isEmpty()) {
            const QColor c = ColorText::toColor(style.Background);
            if (c.isValid())
                background = c;
        }
        ApplyMyFont(font, fontColor, style.Font);
        return;
    }
}

bool ReadGridOptions(const QString &fileName, bool vista, TDBGridSetupOptions &options)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument doc;
    if (!doc.setContent(&file))
        return false;
    // A missing section gives null elements whose texts are empty, so the result is still true,
    // with blank texts, zero heights and no special rows.
    const QDomElement theme =
        doc.documentElement().firstChildElement(vista ? QStringLiteral("ThemeVista") : QStringLiteral("ThemeXP"));
    const QDomElement grid = theme.firstChildElement(QStringLiteral("GridOptions"));
    const auto text = [&grid](const char *name) { return grid.firstChildElement(QLatin1String(name)).text(); };
    const auto number = [&text](const char *name) {
        bool ok = false;
        const int n = text(name).trimmed().toInt(&ok);
        return ok ? n : 0;
    };
    // Filled apart and handed over at the end, so the caller's old options are replaced whole,
    // special rows included, not merged.
    TDBGridSetupOptions read;
    read.Color = text("Color");
    read.EvenRowColor = text("EvenRowColor");
    read.FixedColor = text("FixedColor");
    read.FooterColor = text("FooterColor");
    read.OddRowColor = text("OddRowColor");
    ReadMyFont(grid.firstChildElement(QStringLiteral("Font")), read.Font);
    ReadMyFont(grid.firstChildElement(QStringLiteral("TitleFont")), read.TitleFont);
    ReadMyFont(grid.firstChildElement(QStringLiteral("FooterFont")), read.FooterFont);
    read.RowHeight = number("RowHeight");
    read.TitleHeight = number("TitleHeight");
    const QDomElement rows = grid.firstChildElement(QStringLiteral("SpecialRows"));
    // Any child element counts as a style, whatever its tag. File order is kept and matters,
    // because ApplySpecialRow stops at the first style with the name.
    for (QDomElement e = rows.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        TRowHighLight style;
        style.Name = e.attribute(QStringLiteral("Name"));
        ReadMyFont(e.firstChildElement(QStringLiteral("Font")), style.Font);
        style.Background = e.firstChildElement(QStringLiteral("Background")).text();
        read.SpecialRows << style;
    }
    options = read;
    return true;
}
