/*
 * Edits a report template in a modal dialog: a canvas paints the bands as strips with their text
 * objects, and a tree, a property table and a data tab surround it. The dialog works on its own
 * copy of the template and hands the canvas a pointer to it, so mouse drags and typed values
 * change the same data; the copy goes back to the Report on save. Choices from the tree or the
 * canvas meet in select(), which brings the other views into line. Structural edits change the
 * template, call changed(), set m_selection, rebuild the tree, refresh the canvas and then call
 * select(). The m_filling flag and signal blockers keep refilled widgets from being taken for user
 * edits.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/ModalLayer.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The caption strip above each band's area on the canvas, and the space around the page.
constexpr int kCaption = 16;
// Screen measures in pixels: kGap separates two bands, kMargin surrounds them all, and kCorner is
// the side of the square in an object's lower right corner that resizes it. Template measures are
// in millimetres and are scaled by pixelsPerMm(), while these are not.
constexpr int kGap = 4;
constexpr int kMargin = 10;
constexpr int kCorner = 6;
constexpr double kSnapMm = 0.5;

// Tree items keep their place in the template under this role as a QPoint, x for the band index
// and y for the object index. The page is (-1, -1) and a band without an object is (b, -1), so one
// comparison finds the row of a selection.
constexpr int SelectionRole = Qt::UserRole;

// property() and setProperty() use a name's position here as the index into their own arrays, so
// the three orders must agree. Width and height must stay first: setProperty() gives indexes below
// 2 a lower limit of 10 instead of 0.
const QStringList kPageProperties = {"width", "height", "left", "top", "right", "bottom"};
// The order of the rows in the property table. Each name needs a branch in both property() and
// setProperty(); without them its row would stay empty and an edit would be refused.
const QStringList kObjectProperties = {"name",  "text",        "left",   "top",       "width",  "height", "font",
                                       "size",  "bold",        "italic", "underline", "align",  "valign", "wrap",
                                       "frame", "frame-width", "color",  "fill",      "format", "mask"};
// Properties shown as check boxes and passed around as "0" or "1". In setProperty() the last
// branch for these takes whatever is not bold, italic or underline as wrap, so a new flag needs
// its own branch there.
const QStringList kFlags = {"bold", "italic", "underline", "wrap"};

QString mm(double v)
{
    QString s = QString::number(std::round(v * 100.0) / 100.0, 'f', 2);
    // The point is still in the text here, so the loop stops at it and the zeros of a whole number
    // such as 100 survive.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Reads a typed number with either a comma or a point as the decimal sign, so "12,5" and "12.5"
// are equal. Both limits are allowed values. On failure *out is left untouched, which lets the
// caller keep its old value.
bool toNumber(const QString &text, double min, double max, double *out)
{
    bool ok = false;
    const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < min || v > max)
        return false;
    *out = v;
    return true;
}

double snap(double v)
{
    return std::round(v / kSnapMm) * kSnapMm;
}

// Pairs an alignment flag with the word the property table uses for it, so that alignName() and
// alignFrom() read the same tables in opposite directions.
struct AlignText
{
    Qt::Alignment align;
    const char *name;
};
constexpr AlignText kHAligns[] = {
    {Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "center"}, {Qt::AlignRight, "right"}, {Qt::AlignJustify, "justify"}};
constexpr AlignText kVAligns[] = {{Qt::AlignTop, "top"}, {Qt::AlignVCenter, "center"}, {Qt::AlignBottom, "bottom"}};

// The flag must equal an entry exactly; a combination or an unlisted flag falls back to the first
// entry, "left" or "top".
template<size_t N> QString alignName(const AlignText (&t)[N], Qt::Alignment a)
{
    for (const AlignText &e : t) {
        if (e.align == a)
            return QLatin1String(e.name);
    }
    return QLatin1String(t[0].name);
}

// Ignores case and surrounding blanks. An unknown word returns false and leaves *a as it was, so
// setProperty() can pass the object's own field.
template<size_t N> bool alignFrom(const AlignText (&t)[N], const QString &text, Qt::Alignment *a)
{
    for (const AlignText &e : t) {
        if (text.trimmed().compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            *a = e.align;
            return true;
        }
    }
    return false;
}

// Writes the frame's bits as words in a fixed order, for example "left bottom". No sides give an
// empty text, which frameFrom() turns back into 0.
QString frameText(int frame)
{
    if (frame == ReportTextObject::FrameAll)
        return QStringLiteral("all");
    QStringList sides;
    const std::pair<int, const char *> names[] = {{ReportTextObject::FrameLeft, "left"},
                                                  {ReportTextObject::FrameTop, "top"},
                                                  {ReportTextObject::FrameRight, "right"},
                                                  {ReportTextObject::FrameBottom, "bottom"}};
    for (const auto &[side, name] : names) {
        if (frame & side)
            sides << QLatin1String(name);
    }
    return sides.join(QLatin1Char(' '));
}

// Reads the words back in any order and case; repeated words do no harm because the bits are only
// or-ed. The bits gather in a local variable, so a bad word such as in "left middle" returns false
// without half changing the object's frame.
bool frameFrom(const QString &text, int *frame)
{
    int f = 0;
    for (const QString &side : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString s = side.toLower();
        if (s == QLatin1String("all"))
            f |= ReportTextObject::FrameAll;
        else if (s == QLatin1String("left"))
            f |= ReportTextObject::FrameLeft;
        else if (s == QLatin1String("top"))
            f |= ReportTextObject::FrameTop;
        else if (s == QLatin1String("right"))
            f |= ReportTextObject::FrameRight;
        else if (s == QLatin1String("bottom"))
            f |= ReportTextObject::FrameBottom;
        else
            return false;
    }
    *frame = f;
    return true;
}

} // namespace

// The canvas paints its own grey ground through the palette, and paintEvent() draws only the
// strips on it. Mouse tracking is needed because mouseMoveEvent() also sets the cursor while no
// button is down.
ReportDesignCanvas::ReportDesignCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PBDesign"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xa0, 0xa0, 0xa0));
    setPalette(p);
    setMouseTracking(true);
}

// Keeps the pointer and edits through it, so the template must outlive its use here. The designer
// passes its own member.
void ReportDesignCanvas::setTemplate(ReportTemplate *report)
{
    m_report = report;
    refresh();
}

// Emits nothing, unlike a mouse press. That lets the designer's select() call it in answer to
// chosen() without going round in a circle.
void ReportDesignCanvas::setSelection(const ReportSelection &selection)
{
    m_selection = selection;
    update();
}

// Has to follow any change of the page width, a band's height or the number of bands. The scroll
// area does not resize its widget by itself, so without the resize() new bands could lie outside
// the canvas; a plain update() is enough for other changes.
void ReportDesignCanvas::refresh()
{
    resize(sizeHint());
    updateGeometry();
    update();
}

double ReportDesignCanvas::pixelsPerMm() const
{
    return logicalDpiX() / 25.4;
}

QRectF ReportDesignCanvas::bandArea(int band) const
{
    if (!m_report || band < 0 || band >= m_report->bands.size())
        return QRectF();
    const double k = pixelsPerMm();
    const ReportPageSetup &page = m_report->page;
    double y = kMargin;
    for (int i = 0; i < band; ++i)
        y += kCaption + m_report->bands.at(i).height * k + kGap;
    // The strip is as wide as the page without its side margins, so an object's left is counted
    // from the left margin and not from the paper's edge.
    return QRectF(kMargin, y + kCaption, (page.width - page.left - page.right) * k,
                  m_report->bands.at(band).height * k);
}

// Object rectangles are stored in millimetres from the upper left corner of their band, which is
// why moving a band needs no change to its objects.
QRectF ReportDesignCanvas::objectRect(int band, int object) const
{
    const QRectF area = bandArea(band);
    // isNull() is true only when width and height are both zero, so a band of height 0 still gives
    // its objects a place.
    if (area.isNull() || object < 0 || object >= m_report->bands.at(band).objects.size())
        return QRectF();
    const double k = pixelsPerMm();
    const QRectF r = m_report->bands.at(band).objects.at(object).rect;
    return QRectF(area.left() + r.left() * k, area.top() + r.top() * k, r.width() * k, r.height() * k);
}

// Adds up the same parts as bandArea(), so a change to the layout must be made in both. The height
// is at least 200 pixels, which leaves something to see when there are no bands.
QSize ReportDesignCanvas::sizeHint() const
{
    if (!m_report)
        return QSize(300, 300);
    const double k = pixelsPerMm();
    const ReportPageSetup &page = m_report->page;
    double h = 2 * kMargin;
    for (const ReportBand &b : m_report->bands)
        h += kCaption + b.height * k + kGap;
    return QSize(int((page.width - page.left - page.right) * k) + 2 * kMargin, std::max(int(h), 200));
}

// Paints band by band and, within a band, the objects in list order, so later objects cover
// earlier ones; hit() searches the other way round for that reason.
void ReportDesignCanvas::paintEvent(QPaintEvent *)
{
    if (!m_report)
        return;
    QPainter p(this);
    const double k = pixelsPerMm();
    for (int b = 0; b < m_report->bands.size(); ++b) {
        const ReportBand &band = m_report->bands.at(b);
        const QRectF area = bandArea(b);
        const QRectF caption(area.left(), area.top() - kCaption, area.width(), kCaption);
        const bool chosen = m_selection.band == b && m_selection.object < 0;
        p.fillRect(caption, chosen ? QColor(0x30, 0x60, 0xb0) : QColor(0x60, 0x70, 0x80));
        p.setPen(Qt::white);
        // Uses the translated name given by the designer and falls back to the built-in one until
        // setKindNames() has been called or when a kind is not in it.
        QString title = m_kindNames.value(int(band.kind), reportBandKindName(band.kind));
        if (!band.name.isEmpty())
            title += QStringLiteral(": ") + band.name;
        if (band.kind == ReportBandKind::Data && !band.dataset.isEmpty())
            title += QStringLiteral(" (") + band.dataset + QLatin1Char(')');
        if (band.kind == ReportBandKind::GroupHeader && !band.condition.isEmpty())
            title += QStringLiteral(" [") + band.condition + QLatin1Char(']');
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        p.fillRect(area, Qt::white);
        // A millimetre grid every 5 mm.
        p.setPen(QColor(0xe4, 0xe4, 0xe4));
        for (double x = area.left(); x < area.right(); x += 5 * k)
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportTextObject &obj = band.objects.at(o);
            const QRectF r = objectRect(b, o);
            if (obj.fill.isValid())
                p.fillRect(r, obj.fill);
            QFont f = font();
            if (!obj.fontFamily.isEmpty())
                f.setFamily(obj.fontFamily);
            f.setPointSizeF(obj.fontSize);
            f.setBold(obj.bold);
            f.setItalic(obj.italic);
            f.setUnderline(obj.underline);
            p.setFont(f);
            p.setPen(obj.color);
            // The clip keeps long text inside its object. It is taken off again before the outline
            // is drawn, since half of the pen's width lies outside the rectangle and would be cut
            // away.
            p.save();
            p.setClipRect(r);
            int flags = int(obj.hAlign | obj.vAlign);
            if (obj.wordWrap)
                flags |= Qt::TextWordWrap;
            p.drawText(r.adjusted(2, 0, -2, 0), flags, obj.text);
            p.restore();
            const bool sel = m_selection.band == b && m_selection.object == o;
            QPen pen(sel ? QColor(0x20, 0x50, 0xe0) : QColor(0x90, 0x90, 0x90));
            // The outline is a design aid and runs round all four sides whichever sides the frame
            // has: solid for an object with some frame or for the selected one, dotted for an
            // object that would otherwise have no visible edge.
            pen.setStyle(obj.frame || sel ? Qt::SolidLine : Qt::DotLine);
            pen.setWidth(sel ? 2 : 1);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            if (sel)
                p.fillRect(QRectF(r.right() - kCorner, r.bottom() - kCorner, kCorner, kCorner),
                           QColor(0x20, 0x50, 0xe0));
        }
        // The objects have changed the painter's font; without this the next band's caption would
        // be written in the font of the last object.
        p.setFont(font());
    }
}

// Finds what lies under a point: an object with its band, a band alone for its caption or empty
// area, or the default selection for the gaps and the margin. The band is decided first, so an
// object that reaches beyond its band can be caught only on the part inside it.
ReportSelection ReportDesignCanvas::hit(const QPointF &point, bool *corner) const
{
    *corner = false;
    if (!m_report)
        return {};
    for (int b = 0; b < m_report->bands.size(); ++b) {
        const QRectF area = bandArea(b);
        const QRectF whole(area.left(), area.top() - kCaption, area.width(), area.height() + kCaption);
        if (!whole.contains(point))
            continue;
        // Runs from the last object to the first so that the one painted on top wins.
        for (int o = int(m_report->bands.at(b).objects.size()) - 1; o >= 0; --o) {
            // One extra pixel on each side makes thin objects easier to catch. The corner test
            // subtracts that pixel again, so it starts at the same place as the painted square.
            const QRectF r = objectRect(b, o).adjusted(-1, -1, 1, 1);
            if (r.contains(point)) {
                *corner = point.x() >= r.right() - kCorner - 1 && point.y() >= r.bottom() - kCorner - 1;
                return {b, o};
            }
        }
        return {b, -1};
    }
    return {};
}

// Starts a drag on an object, or only chooses when the point is on a band or the page. The
// object's rectangle at this moment is kept in m_start, as mouseMoveEvent() works out every
// position from it.
void ReportDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    bool corner = false;
    const ReportSelection s = hit(event->position(), &corner);
    m_selection = s;
    m_dragging = s.isObject();
    m_sizing = m_dragging && corner;
    m_grab = event->position();
    if (s.isObject())
        m_start = m_report->bands.at(s.band).objects.at(s.object).rect;
    update();
    // Comes last, when the drag state is complete: the designer answers it at once with select(),
    // which calls back into setSelection().
    emit chosen(s);
}

// Without a drag it only shows what a press would do, by the cursor. During a drag it moves or
// resizes the object picked by the press, so the selection must keep naming an existing object
// until the button is released.
void ReportDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        bool corner = false;
        const ReportSelection s = hit(event->position(), &corner);
        setCursor(s.isObject() ? (corner ? Qt::SizeFDiagCursor : Qt::SizeAllCursor) : Qt::ArrowCursor);
        return;
    }
    const double k = pixelsPerMm();
    // The shift is measured from the press and not from the previous move, so rounding does not
    // add up. At 96 dpi 10 pixels are 2.65 mm: an object that began at 12.3 comes to 14.95 and
    // snaps to 15.
    const QPointF d = (event->position() - m_grab) / k;
    // The writable reference is taken before the const one below. Non-const access may detach a
    // list shared with the Report's copy, and a reference taken earlier would then still point at
    // the shared data.
    ReportTextObject &o = m_report->bands[m_selection.band].objects[m_selection.object];
    const ReportBand &band = m_report->bands.at(m_selection.band);
    const double width = m_report->page.width - m_report->page.left - m_report->page.right;
    QRectF r = m_start;
    if (m_sizing) {
        // Sizing keeps the upper left corner and stops at half a millimetre, so the object cannot
        // be turned inside out or shrink to nothing. Unlike moving, it has no upper limit.
        r.setWidth(std::max(kSnapMm, snap(m_start.width() + d.x())));
        r.setHeight(std::max(kSnapMm, snap(m_start.height() + d.y())));
    } else {
        // Keeps the whole object inside the band: one 40 mm wide in a 190 mm strip stops at 150.
        // If the object is larger than the strip, the inner max() makes the upper limit 0 instead
        // of a negative number, which qBound() needs, and the object stays at the edge.
        r.moveLeft(qBound(0.0, snap(m_start.left() + d.x()), std::max(0.0, width - r.width())));
        r.moveTop(qBound(0.0, snap(m_start.top() + d.y()), std::max(0.0, band.height - r.height())));
    }
    // Many mouse moves end on the same snapped position; they are passed over, so the designer is
    // not marked as modified by a click that moves nothing.
    if (r != o.rect) {
        o.rect = r;
        update();
        emit objectChanged(m_selection.band, m_selection.object);
    }
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    m_sizing = false;
}

// Builds the widgets, then the actions, then the connections, and fills in the data last. That
// order matters: action() finds actions by name, so they must exist before they are connected and
// before select() enables them. The template is copied here, so edits do not reach the report
// until it is saved.
ReportDesigner::ReportDesigner(Report *report, QWidget *parent)
    : QDialog(parent), m_report(report), m_template(report->reportTemplate())
{
    setObjectName(QStringLiteral("FReportDesigner"));
    setWindowTitle(QStringLiteral("Report designer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBDesigner"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    auto *split = new QSplitter(this);
    split->setObjectName(QStringLiteral("SPDesigner"));
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("TVBands"));
    m_tree->setHeaderHidden(true);
    m_pages = new QTabWidget(split);
    m_pages->setObjectName(QStringLiteral("PCDesigner"));

    auto *pageTab = new QWidget;
    pageTab->setObjectName(QStringLiteral("TSDesign"));
    auto *pageLayout = new QVBoxLayout(pageTab);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(pageTab);
    scroll->setObjectName(QStringLiteral("SBDesign"));
    scroll->setBackgroundRole(QPalette::Dark);
    // Made without a parent because setWidget() gives it to the scroll area, which owns it from
    // then on.
    m_canvas = new ReportDesignCanvas;
    scroll->setWidget(m_canvas);
    pageLayout->addWidget(scroll);
    m_pages->addTab(pageTab, QStringLiteral("Page"));

    auto *dataTab = new QWidget;
    dataTab->setObjectName(QStringLiteral("TSData"));
    auto *dataLayout = new QHBoxLayout(dataTab);
    auto *left = new QVBoxLayout;
    auto *lDataSets = new QLabel(QStringLiteral("Queries"), dataTab);
    lDataSets->setObjectName(QStringLiteral("LDataSets"));
    left->addWidget(lDataSets);
    m_dataSets = new QListWidget(dataTab);
    m_dataSets->setObjectName(QStringLiteral("LBDataSets"));
    left->addWidget(m_dataSets, 1);
    auto *dataButtons = new QHBoxLayout;
    auto *addSet = new QPushButton(QStringLiteral("Add"), dataTab);
    addSet->setObjectName(QStringLiteral("BDataSetAdd"));
    auto *delSet = new QPushButton(QStringLiteral("Delete"), dataTab);
    delSet->setObjectName(QStringLiteral("BDataSetDel"));
    dataButtons->addWidget(addSet);
    dataButtons->addWidget(delSet);
    left->addLayout(dataButtons);
    auto *lVariables = new QLabel(QStringLiteral("Variables"), dataTab);
    lVariables->setObjectName(QStringLiteral("LVariables"));
    left->addWidget(lVariables);
    m_variables = new QTableWidget(0, 2, dataTab);
    m_variables->setObjectName(QStringLiteral("TWVariables"));
    m_variables->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    m_variables->horizontalHeader()->setStretchLastSection(true);
    m_variables->verticalHeader()->hide();
    left->addWidget(m_variables, 1);
    auto *varButtons = new QHBoxLayout;
    auto *addVar = new QPushButton(QStringLiteral("Add"), dataTab);
    addVar->setObjectName(QStringLiteral("BVariableAdd"));
    auto *delVar = new QPushButton(QStringLiteral("Delete"), dataTab);
    delVar->setObjectName(QStringLiteral("BVariableDel"));
    varButtons->addWidget(addVar);
    varButtons->addWidget(delVar);
    left->addLayout(varButtons);
    dataLayout->addLayout(left, 2);

    auto *middle = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *lName = new QLabel(QStringLiteral("Name"), dataTab);
    lName->setObjectName(QStringLiteral("LDataSetName"));
    m_dataSetName = new QLineEdit(dataTab);
    m_dataSetName->setObjectName(QStringLiteral("EDataSetName"));
    nameRow->addWidget(lName);
    nameRow->addWidget(m_dataSetName, 1);
    middle->addLayout(nameRow);
    m_query = new SyntaxEditor(dataTab);
    m_query->setObjectName(QStringLiteral("MQuery"));
    SyntaxLexers::apply(m_query, QStringLiteral("SQL"));
    middle->addWidget(m_query, 1);
    dataLayout->addLayout(middle, 3);

    auto *right = new QVBoxLayout;
    auto *lFields = new QLabel(QStringLiteral("Fields"), dataTab);
    lFields->setObjectName(QStringLiteral("LFields"));
    right->addWidget(lFields);
    m_fields = new QListWidget(dataTab);
    m_fields->setObjectName(QStringLiteral("LBFields"));
    right->addWidget(m_fields, 1);
    auto *fieldsButton = new QPushButton(QStringLiteral("Read the fields"), dataTab);
    fieldsButton->setObjectName(QStringLiteral("BFields"));
    right->addWidget(fieldsButton);
    dataLayout->addLayout(right, 1);
    m_pages->addTab(dataTab, QStringLiteral("Data"));

    m_properties = new QTableWidget(0, 2, split);
    m_properties->setObjectName(QStringLiteral("TWProperties"));
    m_properties->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_properties->horizontalHeader()->setStretchLastSection(true);
    m_properties->verticalHeader()->hide();
    // Adding a widget that is already in the splitter moves it to the end, so these three calls
    // settle the order that the sizes below refer to. Index 1, the tab widget, takes the extra
    // width when the window grows.
    split->addWidget(m_tree);
    split->addWidget(m_pages);
    split->addWidget(m_properties);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 620, 260});
    layout->addWidget(split, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LDesignStatus"));
    m_status->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_status);

    bar->addAction(makeAction("ADesignSave", QStringLiteral("Save"), QKeySequence::Save));
    bar->addAction(makeAction("ADesignPreview", QStringLiteral("Preview"), QKeySequence(Qt::CTRL | Qt::Key_P)));
    bar->addSeparator();
    QAction *addBandAction = makeAction("ADesignAddBand", QStringLiteral("Add band"), QKeySequence());
    auto *bandMenu = new QMenu(this);
    bandMenu->setObjectName(QStringLiteral("PMBands"));
    for (ReportBandKind kind :
         {ReportBandKind::Title, ReportBandKind::PageHeader, ReportBandKind::GroupHeader, ReportBandKind::Data,
          ReportBandKind::GroupFooter, ReportBandKind::Summary, ReportBandKind::PageFooter}) {
        QAction *a = bandMenu->addAction(reportBandKindName(kind));
        // The kind is kept in the action so that the menu can be labelled again once the language
        // texts are loaded; the object name uses the untranslated kind name and does not change
        // with the language.
        a->setData(int(kind));
        a->setObjectName(QStringLiteral("ADesignBand") + reportBandKindName(kind));
        connect(a, &QAction::triggered, this, [this, kind] { addBand(kind); });
    }
    addBandAction->setMenu(bandMenu);
    bar->addAction(addBandAction);
    // The action itself does nothing but carry the menu, so its button opens the menu on a plain
    // click.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(addBandAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    bar->addAction(makeAction("ADesignAddText", QStringLiteral("Add text"), QKeySequence(Qt::CTRL | Qt::Key_T)));
    bar->addAction(makeAction("ADesignDelete", QStringLiteral("Delete"), QKeySequence()));
    bar->addAction(makeAction("ADesignUp", QStringLiteral("Up"), QKeySequence()));
    bar->addAction(makeAction("ADesignDown", QStringLiteral("Down"), QKeySequence()));
    bar->addSeparator();
    bar->addAction(makeAction("ADesignClose", QStringLiteral("Close"), QKeySequence()));

    connect(action(QStringLiteral("ADesignSave")), &QAction::triggered, this, &ReportDesigner::ADesignSaveExecute);
    connect(action(QStringLiteral("ADesignPreview")), &QAction::triggered, this,
            &ReportDesigner::ADesignPreviewExecute);
    connect(action(QStringLiteral("ADesignAddText")), &QAction::triggered, this, [this] { addText(); });
    connect(action(QStringLiteral("ADesignDelete")), &QAction::triggered, this, &ReportDesigner::deleteSelected);
    connect(action(QStringLiteral("ADesignUp")), &QAction::triggered, this, [this] { moveBand(-1); });
    connect(action(QStringLiteral("ADesignDown")), &QAction::triggered, this, [this] { moveBand(1); });
    // close() and the Escape key both end in reject() through QDialog, so the question about
    // unsaved changes is asked in one place.
    connect(action(QStringLiteral("ADesignClose")), &QAction::triggered, this, &QDialog::close);
    connect(addSet, &QPushButton::clicked, this, &ReportDesigner::addDataSet);
    connect(delSet, &QPushButton::clicked, this, &ReportDesigner::deleteDataSet);
    connect(addVar, &QPushButton::clicked, this, &ReportDesigner::addVariable);
    connect(delVar, &QPushButton::clicked, this, &ReportDesigner::deleteVariable);
    connect(fieldsButton, &QPushButton::clicked, this, &ReportDesigner::refreshFields);

    // Refilling the tree also changes its current item, and clearing it gives a null one; neither
    // is a choice by the user.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling || !item)
            return;
        const QPoint p = item->data(0, SelectionRole).toPoint();
        select({p.x(), p.y()});
    });
    connect(m_canvas, &ReportDesignCanvas::chosen, this, [this](const ReportSelection &s) { select(s); });
    // Dragging changes neither name nor text, the two things the tree shows, so only the property
    // table is rebuilt.
    connect(m_canvas, &ReportDesignCanvas::objectChanged, this, [this] {
        changed();
        buildProperties();
    });
    connect(m_properties, &QTableWidget::itemChanged, this, &ReportDesigner::propertyEdited);
    connect(m_variables, &QTableWidget::itemChanged, this, &ReportDesigner::variableEdited);
    connect(m_dataSets, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling)
            chooseDataSet(row);
    });
    connect(m_dataSetName, &QLineEdit::editingFinished, this, [this] {
        if (m_dataSet < 0 || m_dataSet >= m_template.datasets.size())
            return;
        const QString name = m_dataSetName->text().trimmed();
        // A reference into the template, so it still holds the old name while the bands are
        // compared with it. An empty name is not taken over.
        QString &current = m_template.datasets[m_dataSet].name;
        if (name.isEmpty() || name == current)
            return;
        // The data bands over the query follow its new name.
        for (ReportBand &b : m_template.bands) {
            if (b.dataset.compare(current, Qt::CaseInsensitive) == 0)
                b.dataset = name;
        }
        // Must come after the loop: once this is written, the old name is gone and the bands that
        // use it could no longer be found.
        current = name;
        changed();
        fillDataSets();
        fillTree();
        m_canvas->update();
    });
    connect(m_query, &QsciScintilla::textChanged, this, [this] {
        // chooseDataSet() also sets the editor's text; without the m_filling test, merely looking
        // at another query would mark the report as changed.
        if (!m_filling && m_dataSet >= 0 && m_dataSet < m_template.datasets.size()) {
            m_template.datasets[m_dataSet].sql = m_query->text();
            changed();
        }
    });
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (m_dataSet < 0 || !item)
            return;
        // Builds a field reference such as [Query1.ID]. With an object selected it is added to the
        // end of its text, with a band selected it becomes a new object, and with the page
        // selected addText() does nothing.
        const QString field = QLatin1Char('[') + m_template.datasets.at(m_dataSet).name + QLatin1Char('.') +
                              item->text() + QLatin1Char(']');
        if (m_selection.isObject())
            setProperty(QStringLiteral("text"), property(QStringLiteral("text")) + field);
        else
            addText(field);
    });

    // kindName() and text() look into LangMessages, so everything that shows their results is
    // filled in below this call.
    Report::loadLanguage(this, LangMessages);
    QHash<int, QString> kinds;
    for (QAction *a : bandMenu->actions()) {
        const auto kind = ReportBandKind(a->data().toInt());
        kinds.insert(int(kind), kindName(kind));
        a->setText(kindName(kind));
    }
    m_canvas->setKindNames(kinds);
    // The name is added after the language is loaded, so it follows the title that is set by then.
    if (!m_report->fileName().isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + m_report->fileName());
    m_canvas->setTemplate(&m_template);
    fillTree();
    fillDataSets();
    fillVariables();
    select({});
    // Filling the widgets is not an edit, so the dialog starts as unchanged and can be closed
    // without a question.
    m_modified = false;
    setStatus(QString());
}

// Creates an action owned by the dialog and findable by its name. It is added to the dialog as
// well as to the toolbar, so its shortcut belongs to the window itself.
QAction *ReportDesigner::makeAction(const char *name, const QString &text, const QKeySequence &key)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    QWidget::addAction(a);
    return a;
}

// Returns null for an unknown name, and the callers use the result unchecked, so the names given
// to makeAction() and to this method must be kept equal.
QAction *ReportDesigner::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QString ReportDesigner::text(const char *key, const char *english) const
{
    return Report::text(LangMessages, QLatin1String(key), QString::fromUtf8(english));
}

// The message key is "Band" followed by the untranslated kind name, which also serves as the text
// when the language has no entry.
QString ReportDesigner::kindName(ReportBandKind kind) const
{
    const QString name = reportBandKindName(kind);
    return Report::text(LangMessages, QStringLiteral("Band") + name, name);
}

void ReportDesigner::setStatus(const QString &status)
{
    m_status->setText(status);
}

QString ReportDesigner::statusText() const
{
    return m_status->text();
}

// Every change to the template has to come through here, otherwise mayClose() would let it be lost
// without asking. Only a successful save or the closing of the dialog clears the flag again.
void ReportDesigner::changed()
{
    m_modified = true;
}

// Rebuilds the rows from the template and marks the one that m_selection names, so callers set
// m_selection first. The page and the bands are all top-level rows and objects hang below their
// band. If nothing matches, the page row becomes the current one.
void ReportDesigner::fillTree()
{
    m_filling = true;
    m_tree->clear();
    auto *page = new QTreeWidgetItem(m_tree);
    page->setText(0, text("DesignPage", "Page"));
    page->setData(0, SelectionRole, QPoint(-1, -1));
    QTreeWidgetItem *current = page;
    for (int b = 0; b < m_template.bands.size(); ++b) {
        const ReportBand &band = m_template.bands.at(b);
        auto *item = new QTreeWidgetItem(m_tree);
        QString title = kindName(band.kind);
        if (!band.name.isEmpty())
            title += QStringLiteral(": ") + band.name;
        item->setText(0, title);
        item->setData(0, SelectionRole, QPoint(b, -1));
        if (m_selection.band == b && m_selection.object < 0)
            current = item;
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportTextObject &obj = band.objects.at(o);
            auto *child = new QTreeWidgetItem(item);
            // Long texts are cut to 40 characters to keep the rows short.
            child->setText(0, (obj.name.isEmpty() ? QStringLiteral("-") : obj.name) + QStringLiteral(": ") +
                                  obj.text.left(40));
            child->setData(0, SelectionRole, QPoint(b, o));
            if (m_selection.band == b && m_selection.object == o)
                current = child;
        }
        item->setExpanded(true);
    }
    m_tree->setCurrentItem(current);
    m_filling = false;
}

// The common way to change the selection. It repairs the indexes first, since a caller may hold
// ones that no longer exist: a missing band becomes the page, a missing object becomes its band.
// Then it updates canvas, tree, actions and property table.
void ReportDesigner::select(const ReportSelection &selection)
{
    ReportSelection s = selection;
    if (s.band >= m_template.bands.size())
        s = {};
    if (s.isObject() && s.object >= m_template.bands.at(s.band).objects.size())
        s.object = -1;
    m_selection = s;
    m_canvas->setSelection(s);
    // The tree shows the same choice.
    m_filling = true;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = m_tree->topLevelItem(i);
        // Looks for the row by its stored indexes, so the tree must already match the template;
        // callers that add, move or delete something run fillTree() before this.
        if (top->data(0, SelectionRole).toPoint() == QPoint(s.band, s.object))
            m_tree->setCurrentItem(top);
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->data(0, SelectionRole).toPoint() == QPoint(s.band, s.object))
                m_tree->setCurrentItem(top->child(j));
        }
    }
    m_filling = false;
    action(QStringLiteral("ADesignDelete"))->setEnabled(!s.isPage());
    // Moving is for bands only, not for an object inside one. With three bands, band 0 cannot go
    // up and band 2 cannot go down, as 2 + 1 is not below 3.
    action(QStringLiteral("ADesignUp"))->setEnabled(s.isBand() && s.band > 0);
    action(QStringLiteral("ADesignDown"))->setEnabled(s.isBand() && s.band + 1 < m_template.bands.size());
    action(QStringLiteral("ADesignAddText"))->setEnabled(!s.isPage());
    buildProperties();
}

// Gives a property of the current selection as the text the table shows and, apart from the
// read-only kind, in the form setProperty() accepts. propertyEdited() compares with it to see
// whether anything changed. A name that does not belong to the selection gives an empty text.
QString ReportDesigner::property(const QString &name) const
{
    const ReportSelection &s = m_selection;
    if (s.isPage()) {
        const ReportPageSetup &p = m_template.page;
        // Must have the same order as kPageProperties.
        const double values[] = {p.width, p.height, p.left, p.top, p.right, p.bottom};
        const int i = int(kPageProperties.indexOf(name));
        return i >= 0 ? mm(values[i]) : QString();
    }
    const ReportBand &band = m_template.bands.at(s.band);
    if (s.isBand()) {
        if (name == QLatin1String("kind"))
            return reportBandKindName(band.kind);
        if (name == QLatin1String("name"))
            return band.name;
        if (name == QLatin1String("height"))
            return mm(band.height);
        if (name == QLatin1String("dataset"))
            return band.dataset;
        if (name == QLatin1String("condition"))
            return band.condition;
        if (name == QLatin1String("outline"))
            return band.outline;
        return QString();
    }
    const ReportTextObject &o = band.objects.at(s.object);
    if (name == QLatin1String("name"))
        return o.name;
    if (name == QLatin1String("text"))
        return o.text;
    if (name == QLatin1String("left"))
        return mm(o.rect.left());
    if (name == QLatin1String("top"))
        return mm(o.rect.top());
    if (name == QLatin1String("width"))
        return mm(o.rect.width());
    if (name == QLatin1String("height"))
        return mm(o.rect.height());
    if (name == QLatin1String("font"))
        return o.fontFamily;
    // mm() is used here only for its number format; the font size is in points.
    if (name == QLatin1String("size"))
        return mm(o.fontSize);
    if (name == QLatin1String("bold"))
        return o.bold ? QStringLiteral("1") : QStringLiteral("0");
    if (name == QLatin1String("italic"))
        return o.italic ? QStringLiteral("1") : QStringLiteral("0");
    if (name == QLatin1String("underline"))
        return o.underline ? QStringLiteral("1") : QStringLiteral("0");
    if (name == QLatin1String("wrap"))
        return o.wordWrap ? QStringLiteral("1") : QStringLiteral("0");
    if (name == QLatin1String("align"))
        return alignName(kHAligns, o.hAlign);
    if (name == QLatin1String("valign"))
        return alignName(kVAligns, o.vAlign);
    if (name == QLatin1String("frame"))
        return frameText(o.frame);
    if (name == QLatin1String("frame-width"))
        return mm(o.frameWidth);
    if (name == QLatin1String("color"))
        return o.color.name();
    // An empty text stands for no fill, since an invalid colour would otherwise be shown as black.
    if (name == QLatin1String("fill"))
        return o.fill.isValid() ? o.fill.name() : QString();
    if (name == QLatin1String("format"))
        return o.format;
    if (name == QLatin1String("mask"))
        return o.mask;
    return QString();
}

// Checks a typed value and writes it to the selected page, band or object. A bad value, or a name
// the selection does not have, leaves the template unchanged, reports it in the status line and
// returns false. The table is rebuilt either way, so it returns to the stored value or shows the
// new one in its normal form.
bool ReportDesigner::setProperty(const QString &name, const QString &value)
{
    const ReportSelection &s = m_selection;
    double number = 0;
    bool ok = false;
    if (s.isPage()) {
        // The page is changed in a copy because the margins can only be judged together with the
        // size: on a page 210 wide with left 10, a right margin of 200 leaves nothing and is
        // refused although 200 is itself in range.
        ReportPageSetup p = m_template.page;
        double *fields[] = {&p.width, &p.height, &p.left, &p.top, &p.right, &p.bottom};
        const int i = int(kPageProperties.indexOf(name));
        ok = i >= 0 && toNumber(value, i < 2 ? 10 : 0, 5000, &number);
        if (ok) {
            *fields[i] = number;
            ok = p.left + p.right < p.width && p.top + p.bottom < p.height;
        }
        if (ok)
            m_template.page = p;
    } else if (s.isBand()) {
        ReportBand &band = m_template.bands[s.band];
        if (name == QLatin1String("name")) {
            band.name = value.trimmed();
            ok = true;
        } else if (name == QLatin1String("height")) {
            ok = toNumber(value, 0, 5000, &number);
            if (ok)
                band.height = number;
        } else if (name == QLatin1String("dataset") && band.kind == ReportBandKind::Data) {
            band.dataset = value.trimmed();
            ok = true;
        } else if (name == QLatin1String("condition") && band.kind == ReportBandKind::GroupHeader) {
            band.condition = value.trimmed();
            ok = true;
        } else if (name == QLatin1String("outline") && band.kind == ReportBandKind::GroupHeader) {
            band.outline = value.trimmed();
            ok = true;
        }
    } else {
        ReportTextObject &o = m_template.bands[s.band].objects[s.object];
        const QString v = value.trimmed();
        if (name == QLatin1String("name")) {
            o.name = v;
            ok = true;
        } else if (name == QLatin1String("text")) {
            // Text and mask are stored as typed, without trimming, because blanks in them can be
            // meant.
            o.text = value;
            ok = true;
        } else if (name == QLatin1String("left") || name == QLatin1String("top") || name == QLatin1String("width") ||
                   name == QLatin1String("height")) {
            // A position may be negative, a size may not. Typed values are not held inside the
            // band as dragged ones are.
            const bool size = name == QLatin1String("width") || name == QLatin1String("height");
            ok = toNumber(v, size ? 0 : -5000, 5000, &number);
            if (ok) {
                // The move calls keep the size and the set calls keep the upper left corner, so
                // each property changes on its own; setLeft() would have changed the width as
                // well.
                if (name == QLatin1String("left"))
                    o.rect.moveLeft(number);
                else if (name == QLatin1String("top"))
                    o.rect.moveTop(number);
                else if (name == QLatin1String("width"))
                    o.rect.setWidth(number);
                else
                    o.rect.setHeight(number);
            }
        } else if (name == QLatin1String("font")) {
            o.fontFamily = v;
            ok = true;
        } else if (name == QLatin1String("size")) {
            ok = toNumber(v, 1, 500, &number);
            if (ok)
                o.fontSize = number;
        } else if (kFlags.contains(name)) {
            ok = v == QLatin1String("0") || v == QLatin1String("1");
            const bool on = v == QLatin1String("1");
            if (ok) {
                if (name == QLatin1String("bold"))
                    o.bold = on;
                else if (name == QLatin1String("italic"))
                    o.italic = on;
                else if (name == QLatin1String("underline"))
                    o.underline = on;
                else
                    o.wordWrap = on;
            }
        } else if (name == QLatin1String("align")) {
            ok = alignFrom(kHAligns, v, &o.hAlign);
        } else if (name == QLatin1String("valign")) {
            ok = alignFrom(kVAligns, v, &o.vAlign);
        } else if (name == QLatin1String("frame")) {
            ok = frameFrom(v, &o.frame);
        } else if (name == QLatin1String("frame-width")) {
            ok = toNumber(v, 0, 50, &number);
            if (ok)
                o.frameWidth = number;
        } else if (name == QLatin1String("color") || name == QLatin1String("fill")) {
            const QColor c = QColor::fromString(v);
            // A colour must be given with "#", so "red" is refused even though QColor knows it.
            // Empty is accepted for the fill only and stores an invalid colour, which paintEvent()
            // takes as no fill.
            ok = (v.isEmpty() && name == QLatin1String("fill")) || (v.startsWith(QLatin1Char('#')) && c.isValid());
            if (ok)
                (name == QLatin1String("color") ? o.color : o.fill) = v.isEmpty() ? QColor() : c;
        } else if (name == QLatin1String("format")) {
            ok = v.isEmpty() || v == QLatin1String("number") || v == QLatin1String("date");
            if (ok)
                o.format = v;
        } else if (name == QLatin1String("mask")) {
            o.mask = value;
            ok = true;
        }
    }
    if (!ok) {
        // The name is put in before the value, so a value that itself contains "%1" is shown as it
        // was typed.
        setStatus(text("DesignBadValue", "The value %2 does not suit %1.")
                      .replace(QLatin1String("%1"), name)
                      .replace(QLatin1String("%2"), value));
        buildProperties();
        return false;
    }
    changed();
    setStatus(QString());
    // A new band height or page width changes the size of the canvas, so a repaint alone would not
    // do.
    m_canvas->refresh();
    const ReportSelection keep = m_selection;
    // Only names and texts appear in the tree; other properties leave its rows as they are.
    if (name == QLatin1String("name") || name == QLatin1String("text"))
        fillTree();
    m_selection = keep;
    buildProperties();
    return true;
}

// Refills the table for the selection. Each row carries the untranslated property name in both
// cells, so edits do not depend on the language of the label.
void ReportDesigner::buildProperties()
{
    QStringList names;
    if (m_selection.isPage())
        names = kPageProperties;
    else if (m_selection.isBand()) {
        names = {QStringLiteral("kind"), QStringLiteral("name"), QStringLiteral("height")};
        const ReportBandKind kind = m_template.bands.at(m_selection.band).kind;
        if (kind == ReportBandKind::Data)
            names << QStringLiteral("dataset");
        if (kind == ReportBandKind::GroupHeader)
            names << QStringLiteral("condition") << QStringLiteral("outline");
    } else {
        names = kObjectProperties;
    }
    // Setting the items raises itemChanged, which would send every row through propertyEdited() as
    // if it had been typed.
    const QSignalBlocker block(m_properties);
    m_properties->setRowCount(int(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        auto *key =
            new QTableWidgetItem(text(("Prop-" + names.at(i).toUtf8()).constData(), names.at(i).toUtf8().constData()));
        key->setFlags(Qt::ItemIsEnabled);
        key->setData(Qt::UserRole, names.at(i));
        m_properties->setItem(i, 0, key);
        auto *value = new QTableWidgetItem;
        value->setData(Qt::UserRole, names.at(i));
        // The object test matters because the flags exist only there; such a cell can be ticked
        // but not typed in.
        if (kFlags.contains(names.at(i)) && m_selection.isObject()) {
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            value->setCheckState(property(names.at(i)) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        } else {
            value->setText(property(names.at(i)));
            if (names.at(i) == QLatin1String("kind")) {
                // The kind is shown in the program's language and locked. It is chosen when the
                // band is added, and setProperty() has no branch for it.
                value->setText(kindName(m_template.bands.at(m_selection.band).kind));
                value->setFlags(Qt::ItemIsEnabled);
            }
        }
        m_properties->setItem(i, 1, value);
    }
}

// Turns a table edit into a call of setProperty(). Check boxes are read as "1" or "0", everything
// else as text.
void ReportDesigner::propertyEdited(QTableWidgetItem *item)
{
    if (!item || item->column() != 1)
        return;
    const QString name = item->data(Qt::UserRole).toString();
    const QString value = (item->flags() & Qt::ItemIsUserCheckable)
                              ? (item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"))
                              : item->text();
    // Nothing is changed when the cell already says what is stored. "10,0" differs from "10" as
    // text, so it goes on to setProperty(), which then shows it again as "10".
    if (value == property(name))
        return;
    // Rebuilding the list inside its own signal would delete the item being handed over.
    QMetaObject::invokeMethod(
        this, [this, name, value] { setProperty(name, value); }, Qt::QueuedConnection);
}

// Adds a band below the selected one, also when an object in it is selected, or at the end when
// the page is. With band 1 of three selected the new one gets index 2. A data band starts with the
// first query, if there is one.
void ReportDesigner::addBand(ReportBandKind kind)
{
    ReportBand band;
    band.kind = kind;
    band.name = m_template.freeName(reportBandKindName(kind));
    band.height = kind == ReportBandKind::Data ? 6 : 10;
    if (kind == ReportBandKind::Data && !m_template.datasets.isEmpty())
        band.dataset = m_template.datasets.first().name;
    int at = m_selection.band >= 0 ? m_selection.band + 1 : int(m_template.bands.size());
    m_template.bands.insert(at, band);
    changed();
    // Set before fillTree(), which marks the row named by m_selection; select() then brings the
    // canvas, the actions and the properties up to date.
    m_selection = {at, -1};
    fillTree();
    m_canvas->refresh();
    select({at, -1});
}

// Adds a text object to the band of the selection; the page cannot hold one. Empty content shows
// the object's own new name instead, so the object can be seen.
void ReportDesigner::addText(const QString &content)
{
    if (m_selection.isPage())
        return;
    ReportBand &band = m_template.bands[m_selection.band];
    ReportTextObject o;
    o.name = m_template.freeName(QStringLiteral("Text"));
    o.text = content.isEmpty() ? o.name : content;
    // The height is 6 mm, less in a lower band, but at least 1: a band of 10 gives 6, one of 4
    // gives 4, one of 0.5 gives 1.
    o.rect = QRectF(0, 0, 40, std::min(6.0, std::max(1.0, band.height)));
    // A new object goes right of the last one, where the band has room.
    if (!band.objects.isEmpty()) {
        const QRectF last = band.objects.last().rect;
        const double width = m_template.page.width - m_template.page.left - m_template.page.right;
        // On a strip of 190 mm a last object ending at 140 leaves room, as 140 + 40 is 180, and
        // the new one starts at 140. If it ends at 160, the sum is 200 and the new one stays in
        // the upper left corner.
        if (last.right() + o.rect.width() <= width)
            o.rect.moveTopLeft(QPointF(last.right(), last.top()));
    }
    band.objects << o;
    changed();
    m_selection = {m_selection.band, int(band.objects.size()) - 1};
    fillTree();
    m_canvas->refresh();
    select(m_selection);
}

// Deletes the object or the band that is selected. After an object its band stays selected, after
// a band the page does, so the selection never names something that is gone.
void ReportDesigner::deleteSelected()
{
    if (m_selection.isPage())
        return;
    if (m_selection.isObject()) {
        m_template.bands[m_selection.band].objects.removeAt(m_selection.object);
        m_selection.object = -1;
    } else {
        // The question is asked only when objects would go with the band; an empty band is deleted
        // at once. Any answer but yes leaves everything as it was.
        if (!m_template.bands.at(m_selection.band).objects.isEmpty() &&
            ModalLayer::messageBox(this, text("DesignSureDelBand", "Delete the band with its objects?"), windowTitle(),
                                   ModalLayer::MbYesNo | ModalLayer::MbIconQuestion,
                                   QStringLiteral("DesignSureDelBand")) != ModalLayer::IdYes)
            return;
        m_template.bands.removeAt(m_selection.band);
        m_selection = {};
    }
    changed();
    fillTree();
    m_canvas->refresh();
    select(m_selection);
}

// Moves the band by -1 or 1 with its objects, and the selection goes with it so that repeated
// clicks carry the same band on. At either end nothing happens.
void ReportDesigner::moveBand(int by)
{
    if (!m_selection.isBand())
        return;
    const int to = m_selection.band + by;
    if (to < 0 || to >= m_template.bands.size())
        return;
    m_template.bands.move(m_selection.band, to);
    changed();
    m_selection = {to, -1};
    fillTree();
    m_canvas->refresh();
    select(m_selection);
}

// Rebuilds the list of queries and then chooses one: the current index if it still exists, else
// the first, or -1 when there are none. Callers that want a certain query shown set m_dataSet
// first.
void ReportDesigner::fillDataSets()
{
    m_filling = true;
    m_dataSets->clear();
    for (const ReportDataSet &d : m_template.datasets)
        m_dataSets->addItem(d.name);
    m_filling = false;
    chooseDataSet(m_dataSet >= 0 && m_dataSet < m_template.datasets.size() ? m_dataSet
                  : m_template.datasets.isEmpty()                          ? -1
                                                                           : 0);
}

// Makes a query the current one and shows its name and text; an index out of range disables both
// fields. m_filling is needed throughout: setCurrentRow() would otherwise call this method again,
// and setting the query text would count as an edit.
void ReportDesigner::chooseDataSet(int index)
{
    m_filling = true;
    m_dataSet = index >= 0 && index < m_template.datasets.size() ? index : -1;
    m_dataSets->setCurrentRow(m_dataSet);
    m_dataSetName->setEnabled(m_dataSet >= 0);
    m_query->setEnabled(m_dataSet >= 0);
    m_dataSetName->setText(m_dataSet >= 0 ? m_template.datasets.at(m_dataSet).name : QString());
    m_query->setText(m_dataSet >= 0 ? m_template.datasets.at(m_dataSet).sql : QString());
    // The fields shown belong to the previous query; they are read again only on request.
    m_fields->clear();
    m_filling = false;
}

// Replaces a query's text from code and shows it. Here m_filling is off, so the editor's signal
// may store the text too; the direct assignment keeps the given text whatever the editor does. A
// bad index is ignored.
void ReportDesigner::setDataSetSql(int index, const QString &sql)
{
    if (index < 0 || index >= m_template.datasets.size())
        return;
    chooseDataSet(index);
    m_query->setText(sql);
    m_template.datasets[index].sql = sql;
    changed();
}

// The new query becomes the current one through m_dataSet, which fillDataSets() then keeps.
void ReportDesigner::addDataSet()
{
    const QString name = m_template.freeName(QStringLiteral("Query"));
    m_template.datasets << ReportDataSet{name, QStringLiteral("SELECT ID FROM SELECT_ITEMS")};
    m_dataSet = int(m_template.datasets.size()) - 1;
    changed();
    fillDataSets();
}

void ReportDesigner::deleteDataSet()
{
    if (m_dataSet < 0)
        return;
    m_template.datasets.removeAt(m_dataSet);
    // Stays at the same position, which now holds the next query, or steps back at the end:
    // deleting index 2 of three selects 1, and deleting the only one gives -1.
    m_dataSet = std::min(m_dataSet, int(m_template.datasets.size()) - 1);
    changed();
    fillDataSets();
}

// Asks the engine for the current query's fields, using the edited template and the report's
// database, so unsaved queries work too. The old list is emptied first, so after a failure no
// outdated fields remain and the status line shows the error.
bool ReportDesigner::refreshFields()
{
    m_fields->clear();
    if (m_dataSet < 0)
        return false;
    QStringList names;
    ReportError error;
    ReportEngine engine(m_report->database());
    if (!engine.fields(m_template, m_template.datasets.at(m_dataSet).name, &names, &error)) {
        setStatus(Report::errorText(error));
        return false;
    }
    m_fields->addItems(names);
    setStatus(QString());
    return true;
}

// Row i shows variable i, and variableEdited() and deleteVariable() rely on that, so the table
// must not be sorted on its own. The blocker keeps the filling from coming back as edits.
void ReportDesigner::fillVariables()
{
    const QSignalBlocker block(m_variables);
    m_variables->setRowCount(int(m_template.variables.size()));
    for (int i = 0; i < m_template.variables.size(); ++i) {
        m_variables->setItem(i, 0, new QTableWidgetItem(m_template.variables.at(i).name));
        m_variables->setItem(i, 1, new QTableWidgetItem(m_template.variables.at(i).value));
    }
}

// Writes a cell straight to the variable of the same row: column 0 is the name, trimmed, and the
// other the value as typed.
void ReportDesigner::variableEdited(QTableWidgetItem *item)
{
    if (!item || item->row() >= m_template.variables.size())
        return;
    ReportVariable &v = m_template.variables[item->row()];
    if (item->column() == 0) {
        const QString name = item->text().trimmed();
        if (name.isEmpty()) {
            // An empty name is refused by putting the old one back; without the blocker that would
            // raise this handler again.
            const QSignalBlocker block(m_variables);
            item->setText(v.name);
            return;
        }
        v.name = name;
    } else {
        v.value = item->text();
    }
    changed();
}

// Starts at the count plus one and goes on until the name is free: with var1 and var3 present it
// tries var3, finds it taken and uses var4. The value begins as a pair of quotes because values
// are expressions.
void ReportDesigner::addVariable()
{
    int n = int(m_template.variables.size()) + 1;
    while (m_template.variable(QStringLiteral("var%1").arg(n)))
        ++n;
    m_template.variables << ReportVariable{QStringLiteral("var%1").arg(n), QStringLiteral("''")};
    changed();
    fillVariables();
}

void ReportDesigner::deleteVariable()
{
    // currentRow() is -1 when no cell has been chosen.
    const int row = m_variables->currentRow();
    if (row < 0 || row >= m_template.variables.size())
        return;
    m_template.variables.removeAt(row);
    changed();
    fillVariables();
}

// Puts the template into the report before the signal, as the handler reads it from there. The
// signal carries a pointer to a local variable, so the handler must be connected directly and
// answer before it returns. If no handler sets done, the edits still count as unsaved, although
// the report already holds them.
void ReportDesigner::ADesignSaveExecute()
{
    m_report->setReportTemplate(m_template);
    bool done = false;
    emit m_report->saveReport(&done);
    if (done) {
        m_modified = false;
        setStatus(text("DesignSaved", "Saved."));
    } else {
        setStatus(text("DesignNotSaved", "The report was not saved."));
    }
}

// Runs the edited template in a temporary report, so a preview neither saves anything nor changes
// the real one. The temporary may live on the stack because showReport() is modal and returns when
// the preview is closed.
void ReportDesigner::ADesignPreviewExecute()
{
    Report copy;
    copy.setDatabase(m_report->database());
    copy.setFileName(m_report->fileName());
    copy.setReportTemplate(m_template);
    copy.setOutlineVisible(true);
    copy.showReport(this);
}

// Tells whether the dialog may go. Yes saves and allows it only if the save succeeded, so a failed
// save keeps the dialog and its edits; No gives the edits up; any other answer, such as Cancel,
// keeps the dialog open.
bool ReportDesigner::mayClose()
{
    if (!m_modified)
        return true;
    const int answer = ModalLayer::messageBox(this, text("DesignSaveQuestion", "Save the changes of the report?"),
                                              windowTitle(), ModalLayer::MbYesNoCancel | ModalLayer::MbIconQuestion,
                                              QStringLiteral("DesignSaveQuestion"));
    if (answer == ModalLayer::IdYes) {
        ADesignSaveExecute();
        return !m_modified;
    }
    return answer == ModalLayer::IdNo;
}

void ReportDesigner::reject()
{
    if (mayClose()) {
        // Cleared before leaving, so that a further call finds nothing to ask about, even after
        // the changes were given up.
        m_modified = false;
        QDialog::reject();
    }
}
