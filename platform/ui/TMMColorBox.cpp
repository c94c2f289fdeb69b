/*
 * Draws a grid of palette cells and picks a colour from it or, when the user drags out of it, from
 * the screen. buildPalette fills m_matrix with hex texts for the palette type and fixes the
 * widget's size; painting, hovering and picking read them back through cellColor, which applies
 * web-safe snapping. locateColor goes the other way, from a colour to its cell. A left press
 * starts a drag, moves outside the grid feed the hover colour and the magnifier, and the release
 * selects.
 */
#include "platform/ui/TMMColorBox.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

constexpr int kMagnifiedSide = 17;

TColor rgb(int r, int g, int b)
{
    return TColor((r << 16) | (g << 8) | b);
}

// The fixed table of the Mac palette, row by row; what it leaves is black.
QList<TColor> macColors()
{
    QList<TColor> list;
    for (int grey : {0x00, 0x00, 0x33, 0x33, 0x66, 0x66, 0x99, 0x99, 0xCC, 0xCC, 0xFF})
        list << rgb(grey, grey, grey);
    const int ramp[] = {0x00, 0x33, 0x33, 0x66, 0x66, 0x99, 0x99, 0xCC, 0xCC, 0xFF};
    for (int shift : {0, 8, 16}) {
        // With rgb's packing, shifts 0, 8 and 16 give the blue, green and red ramps in that order.
        for (int v : ramp)
            list << TColor(v << shift);
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Black is skipped because the greys already hold it. The list has 11 + 30 + 215 =
                // 256 colours for 273 cells, so the last 17 cells stay black.
                if (r || g || b)
                    list << rgb(51 * r, 51 * g, 51 * b);
            }
        }
    }
    return list;
}

} // namespace

TMMColorBox::TMMColorBox(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and plain hovering would show
    // nothing.
    setMouseTracking(true);
    // paintEvent covers the whole widget with its image, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildPalette();
}

int TMMColorBox::cellSize() const
{
    switch (m_dotWidth) {
    case dwSmall:
        return 7;
    case dwLarge:
        return 12;
    case dwVerylarge:
        return 15;
    default:
        return 9;
    }
}

int TMMColorBox::shownRows() const
{
    return m_colorsTyp == ctCube || m_colorsTyp == ctLinear ? 12 : 13;
}

int TMMColorBox::zoomFactor() const
{
    switch (m_zoom) {
    case zsSmall:
        return 4;
    case zsLarge:
        return 9;
    case zsVerylarge:
        return 11;
    case zsFullSize:
        // The factor equals the row count, so the magnifier is as high as the grid.
        return shownRows() == 12 ? 12 : 13;
    default:
        return 6;
    }
}

void TMMColorBox::setCell(int column, int row, TColor value)
{
    // Padded and upper case because locateColor compares this text with the output of ColorToHex;
    // 0x33 is stored as 000033.
    m_matrix[column][row] = QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}

void TMMColorBox::buildPalette()
{
    // Starts from black, since some palettes leave cells unset, such as the spacer columns 0 and 2
    // of the cube.
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r < Rows; ++r)
            setCell(c, r, 0);
    }
    switch (m_colorsTyp) {
    case ctCube:
    case ctLinear: {
        const TColor firsts[] = {0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF,
                                 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
        for (int r = 0; r < 12; ++r)
            setCell(1, r, firsts[r]);
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) {
                if (m_colorsTyp == ctCube) {
                    // Red picks the block, green (i) the column in it, blue (j) the row.
                    for (int red = 0; red < 3; ++red) {
                        // For red = 1, i = 2, j = 3 this sets column 11, row 3 to 336699; the line
                        // below sets row 9 of that column to CC6699.
                        setCell(3 + 6 * red + i, j, rgb(51 * red, 51 * i, 51 * j));
                        setCell(3 + 6 * red + i, 6 + j, rgb(153 + 51 * red, 51 * i, 51 * j));
                    }
                } else {
                    // Each 6 by 6 block holds one red step, with green running down and blue
                    // across. Directions flip from block to block so the seams match: columns 8
                    // and 9 both have blue 0, rows 5 and 6 both have green 0.
                    setCell(3 + i, j, rgb(204, 255 - 51 * j, 255 - 51 * i));
                    setCell(9 + i, j, rgb(102, 255 - 51 * j, 51 * i));
                    setCell(15 + i, j, rgb(0, 255 - 51 * j, 255 - 51 * i));
                    setCell(3 + i, 6 + j, rgb(255, 51 * j, 255 - 51 * i));
                    setCell(9 + i, 6 + j, rgb(153, 51 * j, 51 * i));
                    setCell(15 + i, 6 + j, rgb(51, 51 * j, 255 - 51 * i));
                }
            }
        }
        break;
    }
    case ctGray:
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c) {
                // One step darker per cell in reading order, from 254 to 0 at column 2 of the last
                // row. The limit keeps the 18 cells after it from going negative, which would
                // spoil the packed colour.
                const int grey = qMax(0, 254 - 21 * r - c);
                setCell(c, r, rgb(grey, grey, grey));
            }
        }
        break;
    case ctMacOS: {
        const QList<TColor> list = macColors();
        for (int i = 0; i < list.size() && i < Columns * Rows; ++i)
            setCell(i % Columns, i / Columns, list[i]);
        break;
    }
    case ctWindow:
        // Hues across, from light to dark down, and a grey ramp in the last row.
        for (int r = 0; r < 12; ++r) {
            for (int c = 0; c < Columns; ++c) {
                // The hue ends at 342, short of 360, which would repeat the first column's red;
                // the lightness falls from 230 to 32.
                const QColor hue = QColor::fromHsl(c * 360 / Columns, 220, 230 - r * 18);
                setCell(c, r, rgb(hue.red(), hue.green(), hue.blue()));
            }
        }
        for (int c = 0; c < Columns; ++c) {
            // Dividing by Columns - 1 makes the ramp reach exactly 0 in the last column.
            const int grey = 255 - c * 255 / (Columns - 1);
            setCell(c, 12, rgb(grey, grey, grey));
        }
        break;
    }
    // Neighbouring cells share a frame line, and the extra pixel closes the last one: 21 cells at
    // a pitch of 10 need 211 pixels.
    setFixedSize(Columns * pitch() + 1, shownRows() * pitch() + 1);
}

TColor TMMColorBox::shown(TColor color) const
{
    return m_webSafe ? WebSafeColor(color) : color;
}

TColor TMMColorBox::cellColor(int column, int row) const
{
    return shown(HexToColor(QLatin1Char('#') + m_matrix[column][row]));
}

QPoint TMMColorBox::locateColor(TColor color) const
{
    // The spacer columns are black too, so the search below would end on one of them, at (0, 11),
    // which cannot be selected.
    if ((m_colorsTyp == ctCube || m_colorsTyp == ctLinear) && (color & 0xFFFFFF) == 0 && color != clNoneColor &&
        color != clDefaultColor)
        return {1, 0};
    const QString text = ColorToHex(color, QString());
    QPoint found(-1, -1);
    if (text.isEmpty())
        return found;
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (m_matrix[c][r] == text) {
                found = QPoint(c, r);
                // Leaves only the column loop, so a later row still replaces the find: white in
                // the cube is found at (20, 11), not at (1, 5).
                break;
            }
        }
    }
    return found;
}

bool TMMColorBox::selectable(int column, int row) const
{
    if (column < 0 || column >= Columns || row < 0 || row >= shownRows())
        return false;
    return !((m_colorsTyp == ctCube || m_colorsTyp == ctLinear) && (column == 0 || column == 2));
}

QPoint TMMColorBox::cellAt(const QPoint &position) const
{
    // Integer division rounds towards zero, so x = -3 would otherwise count as column 0.
    if (position.x() < 0 || position.y() < 0)
        return {-1, -1};
    return {position.x() / pitch(), position.y() / pitch()};
}

void TMMColorBox::setDotWidth(TDotWidth width)
{
    m_dotWidth = width;
    buildPalette();
    update();
}

void TMMColorBox::setColorsTyp(TColorsTyp type)
{
    m_colorsTyp = type;
    buildPalette();
    m_selectedCell = locateColor(m_selected);
    update();
    emit ONColorTypCanged();
}

void TMMColorBox::setWebSafe(bool on)
{
    m_webSafe = on;
    m_selectedCell = locateColor(m_selected);
    update();
}

void TMMColorBox::setSelectedColor(TColor color)
{
    // The cell is compared as well: a new grid has colour 0 but no marked cell, and setting 0 must
    // still mark (1, 0).
    if (color == m_selected && m_selectedCell == locateColor(color))
        return;
    // The "none" value bypasses the snapping, which could turn it into a real colour.
    m_selected = color == clNoneColor ? color : shown(color);
    m_selectedCell = locateColor(m_selected);
    update();
}

QString TMMColorBox::SelectedHTMLColor() const
{
    return ColorToHex(m_selected, QString());
}

void TMMColorBox::setSelectedHTMLColor(const QString &text)
{
    const TColor color = HexToColor(text);
    if (color != m_selected)
        setSelectedColor(color);
}

QColor TMMColorBox::screenPixel(const QPoint &globalPosition)
{
    QScreen *screen = QGuiApplication::screenAt(globalPosition);
    // A point in a gap between monitors belongs to no screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QColor(Qt::black);
    // grabWindow counts from the corner of its own screen, not from that of the whole desktop.
    const QPoint at = globalPosition - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return pixel.isNull() ? QColor(Qt::black) : pixel.pixelColor(0, 0);
}

void TMMColorBox::paintEvent(QPaintEvent *)
{
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    const int cell = cellSize();
    const auto drawCell = [&](int c, int r, const QColor &frame) {
        const QRect box(c * pitch(), r * pitch(), cell + 2, cell + 2);
        painter.fillRect(box, ToQColor(cellColor(c, r)));
        painter.setPen(frame);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    };
    // In the 12-row palettes row 12 falls outside the image and is clipped, except for the frame
    // line it shares with row 11.
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c)
            drawCell(c, r, Qt::black);
    }
    // Drawn after all cells, because a neighbour drawn later would paint over the shared white
    // frame lines.
    for (const QPoint &marked : {m_hoveredCell, m_selectedCell}) {
        if (marked.x() >= 0 && marked.y() >= 0)
            drawCell(marked.x(), marked.y(), Qt::white);
    }
    if (m_dragging && !m_inside && !m_magnifiedPixels.isNull())
        drawMagnifier(painter);
    painter.end();
    QPainter(this).drawImage(0, 0, picture);
}

void TMMColorBox::drawMagnifier(QPainter &painter)
{
    const int side = zoomFactor() * pitch();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawImage(QRect(0, 0, side, side), m_magnifiedPixels);
    painter.drawRect(0, 0, side, side);
    painter.setPen(Qt::white);
    painter.drawRect(1, 1, side - 2, side - 2);
    const QPoint centre(side / 2, side / 2);
    painter.setPen(Qt::black);
    // A black frame around a white one keeps the centre mark visible on light and dark pixels
    // alike.
    painter.drawRect(QRect(centre - QPoint(6, 6), QSize(12, 12)).adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawRect(QRect(centre - QPoint(5, 5), QSize(10, 10)).adjusted(0, 0, -1, -1));
}

void TMMColorBox::enterEvent(QEnterEvent *)
{
    m_inside = true;
}

void TMMColorBox::leaveEvent(QEvent *)
{
    m_inside = false;
    m_hoveredCell = {-1, -1};
    // Forgetting the last colour makes the next hover report again, even over the same cell.
    m_lastHover = clNoneColor;
    emit HoverColorChanged(clNoneColor, QString());
    update();
}

void TMMColorBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_screenOffset = mapToGlobal(QPoint(0, 0));
    // Qt keeps sending moves to the pressed widget while the button is held, so the drag can go on
    // outside the grid.
    m_dragging = true;
}

void TMMColorBox::hoverOutside(const QPoint &globalPosition)
{
    const TColor color = shown(FromQColor(screenPixel(globalPosition)));
    m_hoveredCell = locateColor(color);
    if (color != m_lastHover) {
        m_lastHover = color;
        emit HoverColorChanged(color, ColorToHex(color, QStringLiteral("#")));
    }
    // Eight pixels on either side of the pointer's own make 17, so that pixel is the middle one.
    m_magnified = QRect(globalPosition - QPoint(8, 8), QSize(kMagnifiedSide, kMagnifiedSide));
    QScreen *screen = QGuiApplication::screenAt(globalPosition);
    if (screen) {
        const QPoint at = m_magnified.topLeft() - screen->geometry().topLeft();
        m_magnifiedPixels = screen->grabWindow(0, at.x(), at.y(), kMagnifiedSide, kMagnifiedSide).toImage();
    }
}

void TMMColorBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    m_inside = rect().contains(position);
    if (!m_inside) {
        if (m_dragging)
            hoverOutside(event->globalPosition().toPoint());
        update();
        return;
    }
    const QPoint cell = cellAt(position);
    if (!selectable(cell.x(), cell.y())) {
        m_hoveredCell = {-1, -1};
        unsetCursor();
    } else {
        // At a pitch of 10, x = 20 is a grid line: no new colour is reported there, though column
        // 2 is still marked as hovered.
        if (!onGridLine(position.x()) && cellColor(cell.x(), cell.y()) != m_lastHover) {
            setCursor(m_pickerCursor);
            m_lastHover = cellColor(cell.x(), cell.y());
            emit HoverColorChanged(m_lastHover, ColorToHex(m_lastHover, QStringLiteral("#")));
        }
        m_hoveredCell = cell;
    }
    update();
}

void TMMColorBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Saved before the flag is cleared, because the branch below must know whether the press began
    // on this grid.
    const bool dragged = m_dragging;
    m_dragging = false;
    const QPoint position = event->position().toPoint();
    if (!rect().contains(position)) {
        if (!dragged)
            return;
        const TColor color = shown(FromQColor(screenPixel(event->globalPosition().toPoint())));
        // A screen colour missing from the palette gives (-1, -1): it is still selected, but no
        // cell is marked.
        m_selectedCell = locateColor(color);
        if (color != m_selected) {
            setCursor(m_pickerCursor);
            m_selected = color;
            emit SelectedColorChanged(color, ColorToHex(color, QStringLiteral("#")));
        }
        update();
        return;
    }
    const QPoint cell = cellAt(position);
    if (!selectable(cell.x(), cell.y())) {
        m_hoveredCell = {-1, -1};
        unsetCursor();
        update();
        return;
    }
    if (onGridLine(position.x()))
        return;
    const TColor color = cellColor(cell.x(), cell.y());
    // Takes the clicked cell rather than asking locateColor, which could mark another cell of the
    // same colour.
    m_selectedCell = cell;
    if (color != m_selected) {
        m_selected = color;
        emit SelectedColorChanged(color, ColorToHex(color, QStringLiteral("#")));
    }
    update();
}

void TMMColorBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_popup) {
        // An ignored event passes on to the parent widget, which may have a menu of its own.
        event->ignore();
        return;
    }
    // A menu opened from the keyboard has no click point, so it appears at the grid's top left
    // corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, 0)) : event->globalPos();
    m_popup->popup(at);
}
