/*
 * Shows a kept report run in a dialog with an outline tree, and prints it or saves it as a PDF.
 * Once m_prepared is filled, showPrepared builds the tree and shows the first page. Buttons, keys,
 * outline clicks and zooming all go through showPage, which bounds the index, gives the page to
 * the view and refreshes the buttons and page label. The view holds only a pointer to the run and
 * reads it again at every repaint.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/Report.h"
#include "platform/report/ReportPdf.h"
#include "platform/ui/ModalLayer.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each page or group in the tree carries its 0-based page and its top in millimetres under these
// roles, in column 0; outlineClicked reads them back.
constexpr int PageRole = Qt::UserRole;
constexpr int TopRole = Qt::UserRole + 1;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4;
// The grey around the page.
constexpr int kMargin = 12;

} // namespace

// With autoFillBackground Qt fills the widget with the palette's Window colour before paintEvent,
// so paintEvent draws only the sheet and its shadow.
ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PBPage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
    setPalette(p);
}

// At 96 dpi and zoom 1 this is about 3.78 pixels to the millimetre. The outline's scrolling uses
// it as well, so both agree on where an item stands.
double ReportPageView::pixelsPerMm() const
{
    return m_zoom * logicalDpiX() / 25.4;
}

// The prepared run is not copied and must outlive its use here. The scroll area leaves its
// widget's size alone, hence the resize; update is needed because a page of the same size would
// otherwise cause no repaint.
void ReportPageView::setPage(const ReportPrepared *prepared, int index, double zoom)
{
    m_prepared = prepared;
    m_index = index;
    m_zoom = zoom;
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize ReportPageView::sizeHint() const
{
    if (!m_prepared)
        return QSize(200, 200);
    const ReportPageSetup &s = m_prepared->pageSetup();
    // An A4 sheet of 210 x 297 mm at 96 dpi and zoom 1 gives 793 + 24 by 1122 + 24, so 817 x 1146
    // pixels.
    return QSize(int(s.width * pixelsPerMm()) + 2 * kMargin, int(s.height * pixelsPerMm()) + 2 * kMargin);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    if (!m_prepared)
        return;
    QPainter p(this);
    const ReportPageSetup &s = m_prepared->pageSetup();
    const QRectF paper(kMargin, kMargin, s.width * pixelsPerMm(), s.height * pixelsPerMm());
    // The shadow's offset of 3 pixels stays within the margin. Shadow and sheet come before the
    // index check, so a run without pages shows an empty sheet.
    p.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    p.fillRect(paper, Qt::white);
    if (m_index < 0 || m_index >= m_prepared->pageCount())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // paintReportPage draws from the painter's origin, so that is moved to the sheet's corner.
    p.translate(paper.topLeft());
    paintReportPage(p, m_prepared->page(m_index), m_prepared->styles(), pixelsPerMm());
}

// Builds the window, then the actions, then their connections. The order matters: the connections
// and updateState look actions up by object name and use the result at once, so every action must
// exist by then.
ReportPreview::ReportPreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FReportPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(900, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("TBPreview"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_bar);
    m_split = new QSplitter(this);
    m_split->setObjectName(QStringLiteral("SPPreview"));
    m_outline = new QTreeWidget(m_split);
    m_outline->setObjectName(QStringLiteral("TVOutline"));
    m_outline->setHeaderHidden(true);
    m_scroll = new QScrollArea(m_split);
    m_scroll->setObjectName(QStringLiteral("SBPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView;
    m_scroll->setWidget(m_view);
    m_split->addWidget(m_outline);
    m_split->addWidget(m_scroll);
    // Only the page side takes up extra width when the window grows; the outline keeps its own.
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({220, 680});
    layout->addWidget(m_split, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LPage"));
    m_status->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_status);

    QStyle *st = style();
    // The desktop's own icons where it has them; the style has none for these two.
    connect(makeAction("APreviewPrint", QStringLiteral("Print"), QKeySequence::Print,
                       QIcon::fromTheme(QStringLiteral("document-print"))),
            &QAction::triggered, this, &ReportPreview::APreviewPrintExecute);
    connect(makeAction("APreviewExport", QStringLiteral("PDF file"), QKeySequence(Qt::CTRL | Qt::Key_E),
                       QIcon::fromTheme(QStringLiteral("application-pdf"))),
            &QAction::triggered, this, &ReportPreview::APreviewExportExecute);
    m_bar->addSeparator();
    makeAction("APreviewFirst", QStringLiteral("First"), QKeySequence(Qt::CTRL | Qt::Key_Home),
               st->standardIcon(QStyle::SP_MediaSkipBackward));
    makeAction("APreviewPrior", QStringLiteral("Back"), QKeySequence(), st->standardIcon(QStyle::SP_MediaSeekBackward));
    makeAction("APreviewNext", QStringLiteral("Next"), QKeySequence(), st->standardIcon(QStyle::SP_MediaSeekForward));
    makeAction("APreviewLast", QStringLiteral("Last"), QKeySequence(Qt::CTRL | Qt::Key_End),
               st->standardIcon(QStyle::SP_MediaSkipForward));
    m_bar->addSeparator();
    makeAction("APreviewZoomIn", QStringLiteral("Larger"), QKeySequence::ZoomIn, QIcon());
    makeAction("APreviewZoomOut", QStringLiteral("Smaller"), QKeySequence::ZoomOut, QIcon());
    QAction *outline = makeAction("APreviewOutline", QStringLiteral("Outline"), QKeySequence(), QIcon());
    outline->setCheckable(true);
    // Checked before toggled is connected, so this sends nothing to the tree, which is shown by
    // default anyway.
    outline->setChecked(true);
    m_bar->addSeparator();
    makeAction("APreviewClose", QStringLiteral("Close"), QKeySequence(), QIcon());

    // These pass m_page - 1 or m_page + 1 without a check and rely on showPage to bound the index.
    connect(action(QStringLiteral("APreviewFirst")), &QAction::triggered, this, [this] { showPage(0); });
    connect(action(QStringLiteral("APreviewPrior")), &QAction::triggered, this, [this] { showPage(m_page - 1); });
    connect(action(QStringLiteral("APreviewNext")), &QAction::triggered, this, [this] { showPage(m_page + 1); });
    connect(action(QStringLiteral("APreviewLast")), &QAction::triggered, this,
            [this] { showPage(m_prepared.pageCount() - 1); });
    connect(action(QStringLiteral("APreviewZoomIn")), &QAction::triggered, this, [this] { setZoom(m_zoom * 1.25); });
    connect(action(QStringLiteral("APreviewZoomOut")), &QAction::triggered, this, [this] { setZoom(m_zoom / 1.25); });
    connect(outline, &QAction::toggled, this, [this](bool on) { m_outline->setVisible(on); });
    connect(action(QStringLiteral("APreviewClose")), &QAction::triggered, this, &QDialog::accept);
    // itemActivated adds the keyboard. Where a click also activates, outlineClicked runs twice
    // with the same result.
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { outlineClicked(item); });
    connect(m_outline, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { outlineClicked(item); });

    Report::loadLanguage(this, LangMessages);
    updateState();
}

// The dialog owns the action, and its object name is the key by which action() finds it. It is
// added to the dialog as well as to the bar, so its shortcut does not depend on the bar being
// visible.
QAction *ReportPreview::makeAction(const char *name, const QString &text, const QKeySequence &key, const QIcon &icon)
{
    auto *a = new QAction(icon, text, this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    m_bar->addAction(a);
    QWidget::addAction(a);
    return a;
}

// Gives null for an unknown name, and the callers do not test for that: a renamed action must be
// renamed in each lookup too.
QAction *ReportPreview::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QString ReportPreview::text(const char *key, const char *english) const
{
    return Report::text(LangMessages, QLatin1String(key), QString::fromUtf8(english));
}

// The title also names the print job, the PDF document and the suggested file. An empty one leaves
// the window's caption as it was.
void ReportPreview::setTitle(const QString &title)
{
    m_title = title;
    if (!title.isEmpty())
        setWindowTitle(title);
}

void ReportPreview::setOutlineVisible(bool on)
{
    // setChecked signals only a change, so the tree is also set directly; this covers a call that
    // repeats the present state.
    action(QStringLiteral("APreviewOutline"))->setChecked(on);
    m_outline->setVisible(on);
}

bool ReportPreview::outlineVisible() const
{
    // Asks the action, not the tree, because a widget does not count as visible until its window
    // is shown.
    return action(QStringLiteral("APreviewOutline"))->isChecked();
}

// Call again after each new run: the tree is rebuilt from nothing and the view returns to the
// first page.
void ReportPreview::showPrepared()
{
    m_outline->clear();
    // The groups as they nest, then every page.
    QList<QTreeWidgetItem *> parents;
    for (const ReportOutlineEntry &e : m_prepared.outline()) {
        // After each entry, parents holds level + 1 items, the last being the newest. For levels
        // 0, 1, 1, 0 the second entry goes under the first, the third cuts the list back to one
        // and becomes its sibling, and the fourth empties it and starts a new root.
        while (parents.size() > e.level)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(m_outline) : new QTreeWidgetItem(parents.last());
        item->setText(0, e.text.isEmpty() ? QStringLiteral("-") : e.text);
        item->setData(0, PageRole, e.page);
        item->setData(0, TopRole, e.top);
        // An entry that skips levels fills the gap with itself, which keeps the list at level + 1
        // items.
        while (parents.size() < e.level)
            parents << item;
        parents << item;
    }
    auto *pages = new QTreeWidgetItem(m_outline);
    pages->setText(0, text("Pages", "Pages"));
    // No top is stored for this node; the missing value reads as 0, the top of the first page.
    pages->setData(0, PageRole, 0);
    for (int i = 0; i < m_prepared.pageCount(); ++i) {
        auto *item = new QTreeWidgetItem(pages);
        item->setText(0, text("PageNumber", "Page %1").replace(QLatin1String("%1"), QString::number(i + 1)));
        item->setData(0, PageRole, i);
        item->setData(0, TopRole, 0.0);
    }
    // Without groups the page list is all the tree has to offer, so it starts open.
    if (m_prepared.outline().isEmpty())
        pages->setExpanded(true);
    showPage(0);
}

void ReportPreview::showPage(int index)
{
    // qBound needs an upper limit not below the lower one, so a run without pages is handled
    // apart; index -1 makes the view draw a blank sheet.
    if (m_prepared.pageCount() == 0) {
        m_page = 0;
        m_view->setPage(&m_prepared, -1, m_zoom);
    } else {
        // With 5 pages, index 5 becomes 4 and -1 becomes 0, so stepping past either end stays on
        // the last or first page.
        m_page = qBound(0, index, m_prepared.pageCount() - 1);
        m_view->setPage(&m_prepared, m_page, m_zoom);
    }
    updateState();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
    showPage(m_page);
}

void ReportPreview::updateState()
{
    const int count = m_prepared.pageCount();
    // Shows "0" as the page when there are none; otherwise m_page is 0-based and shown one higher.
    m_status->setText(text("PageOf", "Page %1 of %2")
                          .replace(QLatin1String("%1"), QString::number(count ? m_page + 1 : 0))
                          .replace(QLatin1String("%2"), QString::number(count)));
    action(QStringLiteral("APreviewFirst"))->setEnabled(m_page > 0);
    action(QStringLiteral("APreviewPrior"))->setEnabled(m_page > 0);
    // Written as m_page + 1 < count so it is also false for an empty run, where m_page is 0.
    action(QStringLiteral("APreviewNext"))->setEnabled(m_page + 1 < count);
    action(QStringLiteral("APreviewLast"))->setEnabled(m_page + 1 < count);
    action(QStringLiteral("APreviewPrint"))->setEnabled(count > 0);
    action(QStringLiteral("APreviewExport"))->setEnabled(count > 0);
}

void ReportPreview::outlineClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The page comes first, so the scroll bar is set for the page that is to be seen.
    showPage(item->data(0, PageRole).toInt());
    const double top = item->data(0, TopRole).toDouble();
    // The grey margin is not added, so the header lands 12 pixels below the top edge. With a top
    // of 100 mm at 96 dpi and zoom 1 the bar goes to 377, while the header stands at about 389 in
    // the view. The bar itself limits values past its end.
    m_scroll->verticalScrollBar()->setValue(int(top * m_view->pixelsPerMm()));
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    // Gets the keys that the focused child has not taken. The rest must reach QDialog, which
    // closes on Escape.
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void ReportPreview::APreviewPrintExecute()
{
    if (m_prepared.pageCount() == 0)
        return;
    const ReportPageSetup &s = m_prepared.pageSetup();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    // Full page puts the painter's origin at the paper's corner instead of the printable area's,
    // which is what the report's millimetres count from.
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(s.width, s.height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                    s.width > s.height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                    QPageLayout::Millimeter));
    printer.setFromTo(1, m_prepared.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PDPrint"));
    dialog.setMinMax(1, m_prepared.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted)
        return;
    // The whole run is the default, and the dialog's 1-based pages are turned into indexes. Of 10
    // pages, 3 to 5 gives 2 to 4. A range given backwards, 5 to 3, prints page 5 alone, because
    // the end is never let below the start.
    int from = 0, to = m_prepared.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(0, printer.fromPage() - 1, to);
        to = qBound(from, printer.toPage() - 1, to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        ModalLayer::messageBox(this, text("PrintError", "The report could not be printed."), windowTitle(),
                               ModalLayer::MbIconError, QStringLiteral("PrintError"));
        return;
    }
    // The paper's own origin: a printer whose page is not the report's prints it from the top left.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    painter.translate(paper.left() - page.left(), paper.top() - page.top());
    // The printer's own resolution sets the scale: at 1200 dpi a millimetre is about 47.2 device
    // pixels.
    const double perMm = printer.resolution() / 25.4;
    for (int i = from; i <= to; ++i) {
        // The painter's begin has already opened the first sheet; a new page before it would put
        // out a blank one.
        if (i > from)
            printer.newPage();
        paintReportPage(painter, m_prepared.page(i), m_prepared.styles(), perMm);
    }
    painter.end();
}

void ReportPreview::APreviewExportExecute()
{
    // The action is disabled without pages, but the slot can also be called directly.
    if (m_prepared.pageCount() == 0)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SDExport"));
    dialog.setWindowTitle(text("ExportTitle", "Save as a PDF file"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PDF (*.pdf)"), QStringLiteral("*.* (*)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The suggested name follows the report's title; the default suffix is added when the user
    // types a name without one.
    dialog.selectFile(m_title.isEmpty() ? QStringLiteral("report.pdf") : m_title + QStringLiteral(".pdf"));
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(dialog.selectedFiles().first());
}

// Reports a failure to the user itself and also returns it, so a caller needs no message of its
// own. saveReportPdf replaces the target only once the new file is whole, so a failed export
// leaves an older file as it was.
bool ReportPreview::exportTo(const QString &fileName)
{
    if (saveReportPdf(m_prepared, fileName, m_title))
        return true;
    const ReportError error = ReportError::make(QStringLiteral("RepFileError"), {fileName});
    ModalLayer::messageBox(this, Report::errorText(error), windowTitle(), ModalLayer::MbIconError, error.key);
    return false;
}
