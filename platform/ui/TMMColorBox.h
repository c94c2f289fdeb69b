#pragma once

#include "platform/ui/HtmlColor.h"

#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QMenu;

// The colour grid: a palette of cells with hover and selection, snapping to web-safe colours, and an
// eyedropper that picks any pixel of the screen when the user drags from the grid, with a magnifier.
class TMMColorBox : public QWidget
{
    Q_OBJECT
public:
    enum TDotWidth { dwSmall, dwNormal, dwLarge, dwVerylarge };
    enum TColorsTyp { ctCube, ctLinear, ctWindow, ctMacOS, ctGray };
    enum TZoomSize { zsSmall, zsNormal, zsLarge, zsVerylarge, zsFullSize };
    Q_ENUM(TDotWidth)
    Q_ENUM(TColorsTyp)
    Q_ENUM(TZoomSize)

    static constexpr int Columns = 21;
    static constexpr int Rows = 13;

    explicit TMMColorBox(QWidget *parent = nullptr);

    TDotWidth DotWidth() const { return m_dotWidth; }
    void setDotWidth(TDotWidth width);
    TColorsTyp ColorsTyp() const { return m_colorsTyp; }
    void setColorsTyp(TColorsTyp type);
    bool WebSafe() const { return m_webSafe; }
    void setWebSafe(bool on);
    TZoomSize Zoom() const { return m_zoom; }
    void setZoom(TZoomSize zoom) { m_zoom = zoom; }
    TColor SelectedColor() const { return m_selected; }
    void setSelectedColor(TColor color);
    // Six upper-case digits without "#"; empty for none.
    QString SelectedHTMLColor() const;
    void setSelectedHTMLColor(const QString &text);
    QMenu *PopupMenu() const { return m_popup; }
    void setPopupMenu(QMenu *menu) { m_popup = menu; }
    // The cursor over a colour (the program's colour-picker cursor).
    void setPickerCursor(const QCursor &cursor) { m_pickerCursor = cursor; }

    // The cell size in pixels and the pitch of the cells (one more).
    int cellSize() const;
    int pitch() const { return cellSize() + 1; }
    // Rows inside the control: 12 for the cube and linear palettes, 13 for the others.
    int shownRows() const;
    // The magnifier's factor.
    int zoomFactor() const;
    // The palette text (six digits) of a cell, and the colour it shows (snapped when WebSafe is on).
    QString cellText(int column, int row) const { return m_matrix[column][row]; }
    TColor cellColor(int column, int row) const;
    // The cell a colour is found in (the last row that holds it, its first column there); (-1, -1) for none.
    QPoint locateColor(TColor color) const;
    QPoint selectedCell() const { return m_selectedCell; }
    QPoint hoveredCell() const { return m_hoveredCell; }
    // Whether a cell can be hovered and picked (the spacer columns of the cube and linear palettes cannot).
    bool selectable(int column, int row) const;
    // The screen pixel read by the eyedropper.
    static QColor screenPixel(const QPoint &globalPosition);

signals:
    void HoverColorChanged(TColor color, const QString &htmlColor);
    void SelectedColorChanged(TColor color, const QString &htmlColor);
    void ONColorTypCanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildPalette();
    void setCell(int column, int row, TColor rgb);
    TColor shown(TColor color) const;
    bool onGridLine(int x) const { return x % pitch() == 0; }
    QPoint cellAt(const QPoint &position) const;
    void hoverOutside(const QPoint &globalPosition);
    void drawMagnifier(QPainter &painter);

    QString m_matrix[Columns][Rows];
    TDotWidth m_dotWidth = dwNormal;
    TColorsTyp m_colorsTyp = ctCube;
    bool m_webSafe = false;
    TZoomSize m_zoom = zsNormal;
    TColor m_selected = 0;
    QPoint m_selectedCell{-1, -1};
    TColor m_lastHover = clNoneColor;
    QPoint m_hoveredCell{-1, -1};
    bool m_inside = false;
    bool m_dragging = false;
    QPoint m_screenOffset;
    QRect m_magnified;
    QImage m_magnifiedPixels;
    QPointer<QMenu> m_popup;
    QCursor m_pickerCursor{Qt::CrossCursor};
};
