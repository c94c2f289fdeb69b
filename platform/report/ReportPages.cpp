/*
 * Keeps a report's finished pages in memory and draws a page on any QPainter. A run calls begin,
 * which drops the previous run, then hands over pages and outline entries in order. Drawing needs
 * the same style list the run began with, because each item names its look only by an index into
 * it. Positions stay in millimetres until paintReportPage scales them, so screen, printer and PDF
 * share one layout.
 */
#include "platform/report/ReportPages.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

// Text keeps this far from its object's edges (and frame).
constexpr double kInsetMm = 0.5;

QFont fontOf(const ReportTextObject &o, double scale)
{
    // With no family given, QFont keeps the application's default. The floor of 0.5 is there
    // because setPointSizeF needs a size above zero: a 4 point text at scale 0.1 would be 0.4 and
    // becomes 0.5.
    QFont f;
    if (!o.fontFamily.isEmpty())
        f.setFamily(o.fontFamily);
    f.setPointSizeF(std::max(0.5, o.fontSize * scale));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    return f;
}

} // namespace

bool ReportPrepared::begin(const ReportPageSetup &page, const QList<ReportTextObject> &styles)
{
    clear();
    m_setup = page;
    m_styles = styles;
    return true;
}

bool ReportPrepared::addPage(ReportPage &&page)
{
    m_pages.push_back(std::move(page));
    return true;
}

void ReportPrepared::addOutline(const ReportOutlineEntry &entry)
{
    m_outline << entry;
}

void ReportPrepared::clear()
{
    m_setup = ReportPageSetup();
    m_styles.clear();
    m_pages.clear();
    m_outline.clear();
}

QString ReportPrepared::pageText(int index) const
{
    if (index < 0 || index >= pageCount())
        return QString();
    // Pointers are sorted, not items, so the page keeps its painting order. Tops are compared
    // exactly: items at (top 10, left 50), (10, 5) and (8, 90) come out as 8/90, 10/5, 10/50.
    std::vector<const ReportPageItem *> items;
    for (const ReportPageItem &item : m_pages[size_t(index)].items)
        items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const ReportPageItem *a, const ReportPageItem *b) {
        return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top() : a->rect.left() < b->rect.left();
    });
    QStringList lines;
    for (const ReportPageItem *item : items) {
        if (!item->text.isEmpty())
            lines << item->text;
    }
    return lines.join(QLatin1Char('\n'));
}

void paintReportPage(QPainter &painter, const ReportPage &page, const QList<ReportTextObject> &styles,
                     double pixelsPerMm)
{
    QPaintDevice *device = painter.device();
    // QFont sizes are in points, which the device turns into pixels by its own dpi, so only the
    // enlargement beyond that is passed on. At 96 dpi and twice the natural size, pixelsPerMm is
    // 7.56 and fontScale 2; in a 300 dpi PDF it is 1.
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    // A point is 1/72 inch on the device's own scale; the page may be drawn larger or smaller than that.
    const double fontScale = pixelsPerMm * 25.4 / dpi;
    int lastStyle = -1;
    QFont font;
    for (const ReportPageItem &item : page.items) {
        if (item.style < 0 || item.style >= styles.size())
            continue;
        const ReportTextObject &o = styles.at(item.style);
        const QRectF r(item.rect.left() * pixelsPerMm, item.rect.top() * pixelsPerMm, item.rect.width() * pixelsPerMm,
                       item.rect.height() * pixelsPerMm);
        if (o.fill.isValid())
            painter.fillRect(r, o.fill);
        if (o.frame) {
            QPen pen(Qt::black);
            // A width of 0 gives Qt's cosmetic pen, which still draws a line one pixel wide.
            pen.setWidthF(std::max(0.0, o.frameWidth * pixelsPerMm));
            painter.setPen(pen);
            if (o.frame & ReportTextObject::FrameLeft)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (o.frame & ReportTextObject::FrameTop)
                painter.drawLine(r.topLeft(), r.topRight());
            if (o.frame & ReportTextObject::FrameRight)
                painter.drawLine(r.topRight(), r.bottomRight());
            if (o.frame & ReportTextObject::FrameBottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        // Stands after the fill and the frame, so an object without text still shows its box.
        if (item.text.isEmpty())
            continue;
        if (item.style != lastStyle) {
            font = fontOf(o, fontScale);
            lastStyle = item.style;
        }
        painter.setFont(font);
        painter.setPen(o.color);
        const double inset = kInsetMm * pixelsPerMm;
        const QRectF textRect = r.adjusted(inset, 0, -inset, 0);
        int flags = int(o.hAlign | o.vAlign);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        // A text that fits its object needs no clip, which a file would otherwise carry for every item.
        const QFontMetricsF metrics(font, device);
        if (!o.wordWrap && metrics.horizontalAdvance(item.text) <= textRect.width() &&
            metrics.height() <= textRect.height() + 1) {
            painter.drawText(textRect, flags, item.text);
            continue;
        }
        painter.save();
        // Wrapped text comes here whatever its length. IntersectClip keeps a clip the caller has
        // set, and the save and restore around it stop this one from reaching the next item.
        painter.setClipRect(r.adjusted(0, 0, 1, 1), Qt::IntersectClip);
        painter.drawText(textRect, flags, item.text);
        painter.restore();
    }
}
