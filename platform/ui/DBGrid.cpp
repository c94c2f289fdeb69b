/*
 * Shows a dataset's rows in a table and lets the user sort, filter, select, copy and edit them.
 * Dataset signals connected in attach update the model, the footer and the current cell; keys,
 * presses and cell moves arrive from the view and are applied to the dataset. The dataset's
 * current row leads, and m_syncing marks moves made by the grid itself, so they are not taken for
 * the user's. Filtering only hides view rows, so row numbers stay the same in view and dataset.
 * Column layout is read when the grid shows and written when it hides.
 */
#include "platform/ui/DBGrid.h"

#include "platform/os/IniFile.h"
#include "platform/ui/ClipboardText.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBGridDelegate.h"
#include "platform/ui/DBGridFooter.h"
#include "platform/ui/DBGridHeader.h"
#include "platform/ui/DBGridModel.h"
#include "platform/ui/DBGridView.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DisplayFormat.h"
#include "platform/ui/LayoutStore.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A filter text keeps the rows whose cell shows it (letter case aside); a leading "=", "<>", ">", "<",
// ">=" or "<=" compares numbers (and texts) instead.
bool cellMatches(const QString &shown, const QVariant &value, const QString &filter)
{
    // The two-character operators come first because the test is by prefix: with ">" ahead of
    // ">=", the filter ">=10" would be read as ">" with the operand "=10".
    static const QStringList ops = {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>"),
                                    QStringLiteral("="),  QStringLiteral(">"),  QStringLiteral("<")};
    for (const QString &op : ops) {
        if (!filter.startsWith(op))
            continue;
        const QString operand = filter.mid(op.size()).trimmed();
        bool a = false, b = false;
        const double x = value.toDouble(&a);
        // The operand is read in the user's locale, so a decimal comma works where the locale uses
        // one.
        const double y = QLocale().toDouble(operand, &b);
        int c = 0;
        // Numbers are compared only when both sides are numbers and the cell is not NULL;
        // otherwise the shown text is compared. For a cell of 12 and the filter ">=10", c is 1 and
        // the row stays. Compared as text, 9 would come after 10.
        if (a && b && !value.isNull())
            c = x < y ? -1 : (x > y ? 1 : 0);
        else
            c = QString::compare(shown, operand, Qt::CaseInsensitive);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">="))
            return c >= 0;
        return c <= 0;
    }
    return shown.contains(filter, Qt::CaseInsensitive);
}

// Mixes two colours channel by channel, where share is the part taken from over. A channel of 255
// under 0 with a share of 0.25 gives 191, the fraction being cut off.
QColor blend(const QColor &under, const QColor &over, double share)
{
    return QColor(int(under.red() * (1 - share) + over.red() * share),
                  int(under.green() * (1 - share) + over.green() * share),
                  int(under.blue() * (1 - share) + over.blue() * share));
}

} // namespace

DBGrid::DBGrid(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new DBGridView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_header = new DBGridHeader(this);
    // Installing the header makes the view connect to its press and enter signals, so the two
    // disconnects can only follow this call.
    m_view->setHorizontalHeader(m_header);
    // A title click sorts (or does nothing); it does not move the current row to the top row shown.
    disconnect(m_header, &QHeaderView::sectionPressed, m_view, nullptr);
    disconnect(m_header, &QHeaderView::sectionEntered, m_view, nullptr);
    m_model = new DBGridModel(this);
    m_view->setModel(m_model);
    m_delegate = new DBGridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    // Qt's own selection is off; the selected rows are kept as bookmarks in m_selected and painted
    // through cellParams.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setFixedWidth(16);
    m_view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    layout->addWidget(m_view);
    m_footer = new DBGridFooter(this);
    m_footer->hide();
    layout->addWidget(m_footer);
    // Focus given to the grid goes to the view, which is the part that handles keys.
    setFocusProxy(m_view);
    m_cellFont = font();
    m_footerFont = font();

    connect(m_header, &QHeaderView::sectionClicked, this,
            [this](int logical) { titleClicked(logical, QApplication::keyboardModifiers()); });
    // Hiding a section reports a size of 0. Skipping it keeps the last real width in m_width,
    // which columnWidth needs for a hidden column.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (DBGridColumn *c = column(logical); c && size > 0)
            c->m_width = size;
        m_footer->update();
    });
    // The footer is a separate widget, so it has to be repainted when columns move or the view
    // scrolls sideways.
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

DBGrid::~DBGrid() = default;

QTableView *DBGrid::view() const
{
    return m_view;
}

// Leaves the old source, then attaches even when the new one is null, so that the model and footer
// let go of the previous dataset's rows.
void DBGrid::setDataSource(DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &DataSource::dataSetChanged, this, &DBGrid::attach);
    attach();
}

FbDataSet *DBGrid::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

// Moves the grid to the dataset the source holds now. It runs for a new source and whenever the
// source swaps its dataset, so it first undoes what an earlier run connected.
void DBGrid::attach()
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_attached = dataSet();
    // These bookmarks were taken from the dataset attached before.
    m_selected.clear();
    m_model->setDataSet(m_attached);
    if (FbDataSet *d = m_attached) {
        m_connections << connect(d, &FbDataSet::rowsReset, this,
                                 [this] {
                                     // Rows read again under the same columns keep the view's layout. The
                                     // view's current cell, moved off rows that went, moves no row here.
                                     m_syncing = true;
                                     // An open editor forces a full reset; without one, the model
                                     // may take the new rows while the view keeps its layout, and
                                     // the reset is only the fallback.
                                     if (m_view->editorOpen() || !m_model->rowsReread())
                                         m_model->resetAll();
                                     m_syncing = false;
                                     // Filter before current row: syncCurrent should work on the
                                     // rows as they will be shown, and the footer counts shown
                                     // rows only.
                                     applyFilter();
                                     syncCurrent();
                                     footerDirty();
                                 })
                      << connect(d, &FbDataSet::rowInserted, this,
                                 [this](int row) {
                                     m_model->rowsInsertedAt(row);
                                     applyFilter();
                                     footerDirty();
                                 })
                      << connect(d, &FbDataSet::rowsAppended, this,
                                 [this](int first, int count) {
                                     m_model->rowsAppendedAt(first, count);
                                     // New rows are shown unless a filter is set.
                                     if (std::any_of(m_columns.begin(), m_columns.end(), [](const DBGridColumn *c) {
                                             // Running the filter over the whole table for each
                                             // appended batch is needless when no column has a
                                             // filter text.
                                             return !c->filterText().trimmed().isEmpty();
                                         }))
                                         applyFilter();
                                     footerDirty();
                                 })
                      << connect(d, &FbDataSet::rowRemoved, this,
                                 [this](int row) {
                                     m_model->rowsRemovedAt(row);
                                     footerDirty();
                                 })
                      << connect(d, &FbDataSet::rowChanged, this,
                                 [this](int row) {
                                     m_model->rowChangedAt(row);
                                     footerDirty();
                                 })
                      << connect(d, &FbDataSet::fieldChanged, this,
                                 [this](int row, int) {
                                     m_model->rowChangedAt(row);
                                     footerDirty();
                                 })
                      << connect(d, &FbDataSet::commitEditors, m_view, &DBGridView::commitOpenEditor)
                      << connect(d, &FbDataSet::currentChanged, this, &DBGrid::syncCurrent)
                      << connect(d, &FbDataSet::stateChanged, this,
                                 [this] { m_view->verticalHeader()->viewport()->update(); })
                      << connect(d, &FbDataSet::opened, this, [this] {
                             // A sort the user chose stays in force when the rows are read again.
                             if (m_sortLocal && !m_sort.isEmpty())
                                 applySort();
                         });
    }
    applyFilter();
    syncCurrent();
    footerDirty();
}

// Adds a column at the end. The title is set before the changed signal is connected, so it does
// not set off columnChanged; the explicit call below does that work once.
DBGridColumn *DBGrid::addColumn(const QString &fieldName, const QString &title)
{
    auto *c = new DBGridColumn(this, fieldName);
    if (!title.isEmpty())
        c->setTitle(title);
    m_columns << c;
    // The model has to count the new column before columnChanged runs, because that method touches
    // the header only for columns the model already has.
    m_model->resetAll();
    connect(c, &DBGridColumn::changed, this, [this, c] { columnChanged(c); });
    columnChanged(c);
    m_header->updateFilters();
    syncCurrent();
    return c;
}

void DBGrid::clearColumns()
{
    qDeleteAll(m_columns);
    m_columns.clear();
    m_model->resetAll();
    m_header->updateFilters();
    footerDirty();
}

// The member list keeps the order in which columns were added, while the user may drag titles
// about. With the third column dragged to the front, the result is third, first, second. Hidden
// columns are included, so callers test isVisible themselves.
QList<DBGridColumn *> DBGrid::columnsInViewOrder() const
{
    QList<DBGridColumn *> list = m_columns;
    std::stable_sort(list.begin(), list.end(), [this](DBGridColumn *a, DBGridColumn *b) {
        return m_header->visualIndex(a->index()) < m_header->visualIndex(b->index());
    });
    return list;
}

int DBGrid::columnWidth(const DBGridColumn *c) const
{
    const int i = m_columns.indexOf(const_cast<DBGridColumn *>(c));
    if (i < 0)
        return 0;
    // A hidden section measures 0 in the header, so the remembered width is returned for it.
    return m_header->isSectionHidden(i) ? c->m_width : m_header->sectionSize(i);
}

void DBGrid::setColumnWidth(DBGridColumn *c, int width)
{
    const int i = m_columns.indexOf(c);
    // Remembered even when the header cannot be resized, so a hidden column or one outside the
    // list still keeps the width it was given.
    c->m_width = width;
    if (i >= 0 && width > 0)
        m_header->resizeSection(i, width);
}

DBGridColumn *DBGrid::currentColumn() const
{
    return column(m_view->currentIndex().column());
}

bool DBGrid::cellEditing() const
{
    // An open cell editor is a child of the view and has the focus.
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus != m_view && focus != m_view->viewport() && m_view->isAncestorOf(focus);
}

// Brings the header, filter and footer in line with a column's properties. Signals from a column
// that is not in m_columns are ignored.
void DBGrid::columnChanged(DBGridColumn *c)
{
    const int i = m_columns.indexOf(c);
    if (i < 0)
        return;
    if (i < m_model->columnCount()) {
        // Has to be read before the section is hidden, as its size is gone afterwards.
        if (!c->isVisible() && !m_header->isSectionHidden(i))
            c->m_width = m_header->sectionSize(i); // the width it comes back with
        // Hidden and visible being equal means that view and column disagree, so the view is
        // touched only when something has to change.
        if (m_view->isColumnHidden(i) == c->isVisible())
            m_view->setColumnHidden(i, !c->isVisible());
        if (c->isVisible() && c->designWidth() > 0 && m_header->sectionSize(i) != c->designWidth())
            m_header->resizeSection(i, c->designWidth());
    }
    m_model->columnsChanged();
    m_header->updateFilters();
    applyFilter();
    footerDirty();
}

// Adds triggers that open the editor as soon as a cell becomes current or is clicked again. The
// current cell did not change just now, so its editor is opened by hand.
void DBGrid::setAlwaysShowEditor(bool on)
{
    m_alwaysEditor = on;
    QAbstractItemView::EditTriggers triggers =
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    if (on)
        triggers |= QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked;
    m_view->setEditTriggers(triggers);
    if (on && !m_readOnly && m_view->currentIndex().isValid())
        m_view->edit(m_view->currentIndex());
}

void DBGrid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    if (!on)
        m_selected.clear();
    m_view->viewport()->update();
}

void DBGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

bool DBGrid::footerVisible() const
{
    // Tests the footer's own hidden flag, because isVisible would also be false while the grid or
    // its window is not on screen.
    return !m_footer->isHidden();
}

void DBGrid::setFilterVisible(bool on)
{
    m_header->setFilterVisible(on);
    m_view->relayout();
}

bool DBGrid::filterVisible() const
{
    return m_header->filterVisible();
}

QList<FbDataSet::Bookmark> DBGrid::selectedRows() const
{
    QList<FbDataSet::Bookmark> rows;
    const FbDataSet *d = dataSet();
    if (!d || m_selected.isEmpty())
        return rows;
    // Walks the dataset rather than the set, so the result is in row order and bookmarks whose
    // rows are gone drop out.
    for (int r = 0; r < d->recordCount(); ++r) {
        const FbDataSet::Bookmark b = d->bookmarkAt(r);
        if (m_selected.contains(b))
            rows << b;
    }
    return rows;
}

void DBGrid::setSelected(FbDataSet::Bookmark b, bool on)
{
    // A zero bookmark stands for no row.
    if (b == 0)
        return;
    if (on)
        m_selected.insert(b);
    else
        m_selected.remove(b);
    m_view->viewport()->update();
}

void DBGrid::selectAllRows()
{
    const FbDataSet *d = dataSet();
    if (!d)
        return;
    for (int r = 0; r < d->recordCount(); ++r) {
        // Rows hidden by the filter are left out, but those selected earlier stay selected, since
        // nothing is cleared first.
        if (isRowShown(r))
            m_selected.insert(d->bookmarkAt(r));
    }
    m_view->viewport()->update();
}

void DBGrid::clearSelectedRows()
{
    m_selected.clear();
    m_view->viewport()->update();
}

void DBGrid::setSortFields(const QList<QPair<QString, bool>> &fields)
{
    m_sort = fields;
    applySort();
}

// Passes the chosen sort to the dataset. The titles are refreshed before the checks, so the arrows
// follow m_sort even when there is no open dataset to sort.
void DBGrid::applySort()
{
    FbDataSet *d = dataSet();
    m_model->headerChanged();
    if (!d || !d->isActive() || m_sort.isEmpty())
        return;
    QList<QPair<int, bool>> fields;
    for (const auto &[name, ascending] : m_sort) {
        // Names the dataset does not have are skipped for this call and stay in m_sort, so they
        // can apply again once a dataset has the field.
        const int f = d->fieldIndex(name);
        if (f >= 0)
            fields << qMakePair(f, ascending);
    }
    d->sortBy(fields);
}

// Turns a title click into a sort. A plain click on NAME sorts by it ascending, and a second click
// reverses it. Ctrl and a click on PRICE adds it as the second field, or reverses it when it is
// already there.
void DBGrid::titleClicked(int col, Qt::KeyboardModifiers modifiers)
{
    const DBGridColumn *c = column(col);
    if (!m_sortLocal || !c)
        return;
    const QString field = c->fieldName().toUpper();
    auto it = std::find_if(m_sort.begin(), m_sort.end(), [&](const auto &s) { return s.first == field; });
    if (modifiers & Qt::ControlModifier) {
        if (it != m_sort.end())
            it->second = !it->second;
        else
            m_sort << qMakePair(field, true);
    } else if (m_sort.size() == 1 && it != m_sort.end()) {
        it->second = !it->second;
    } else {
        // Reached also when the field is one of several: a plain click drops the others and starts
        // again ascending.
        m_sort = {qMakePair(field, true)};
    }
    applySort();
}

QString DBGrid::sortMarker(int col) const
{
    const DBGridColumn *c = column(col);
    if (!c)
        return QString();
    for (int i = 0; i < m_sort.size(); ++i) {
        if (m_sort[i].first.compare(c->fieldName(), Qt::CaseInsensitive) == 0) {
            const QString arrow = m_sort[i].second ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC");
            // The place is shown only when several fields sort: the second of two, descending,
            // gets a down arrow followed by 2.
            return m_sort.size() > 1 ? arrow + QString::number(i + 1) : arrow;
        }
    }
    return QString();
}

// A row has to satisfy the filter of every column that has one. Hidden columns count as well,
// because the loop does not look at visibility.
bool DBGrid::filterMatches(int row) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString filter = m_columns[c]->filterText().trimmed();
        if (filter.isEmpty())
            continue;
        const QVariant v = m_model->fieldValue(row, c);
        if (!cellMatches(m_columns[c]->displayText(row, v), v, filter))
            return false;
    }
    return true;
}

// Hides the rows that fail the filters and shows the rest. If that hides the dataset's current
// row, the first row still shown is made current.
void DBGrid::applyFilter()
{
    const FbDataSet *d = dataSet();
    const int rows = m_model->rowCount();
    const bool any = std::any_of(m_columns.begin(), m_columns.end(),
                                 [](const DBGridColumn *c) { return !c->filterText().trimmed().isEmpty(); });
    // Without a filter, and none hidden before, every row shows already.
    if (any || m_rowsHidden) {
        bool hidden = false;
        for (int r = 0; r < rows; ++r) {
            const bool hide = any && !filterMatches(r);
            // setRowHidden is called only for rows whose state changes, which spares the view
            // needless layout work on large tables.
            if (m_view->isRowHidden(r) != hide)
                m_view->setRowHidden(r, hide);
            hidden = hidden || hide;
        }
        // Remembered so that the call after the last filter is cleared still runs the loop and
        // brings the hidden rows back.
        m_rowsHidden = hidden;
    }
    if (d && d->currentRow() >= 0 && !isRowShown(d->currentRow())) {
        for (int r = 0; r < rows; ++r) {
            if (isRowShown(r)) {
                // Put off until control returns to the event loop, because applyFilter also runs
                // inside dataset signals, where moving the row would re-enter the dataset. By then
                // rows may have gone, hence the new check against recordCount.
                QTimer::singleShot(0, this, [this, r] {
                    if (FbDataSet *ds = dataSet(); ds && r < ds->recordCount())
                        ds->setCurrentRow(r);
                });
                break;
            }
        }
    }
    footerDirty();
}

bool DBGrid::isRowShown(int row) const
{
    // Shown means not filtered out; a row scrolled out of sight still counts.
    return row >= 0 && row < m_model->rowCount() && !m_view->isRowHidden(row);
}

int DBGrid::rowCountShown() const
{
    // The row height is kept at 1 or more for the division. A viewport of 200 with rows of 18
    // gives 11 + 1 = 12, the extra one covering a partly visible row.
    const int h = qMax(1, rowHeight());
    return m_view->viewport()->height() / h + 1;
}

// Moves the view's current cell to the dataset's current row and keeps the column if it is still
// visible. Without a usable row or column, only the row header is repainted.
void DBGrid::syncCurrent()
{
    const FbDataSet *d = dataSet();
    // The row is also checked against the model, which may not yet have as many rows as the
    // dataset while a change is being announced.
    if (!d || !d->isActive() || d->currentRow() < 0 || d->currentRow() >= m_model->rowCount() ||
        m_model->columnCount() == 0) {
        m_view->verticalHeader()->viewport()->update();
        return;
    }
    int col = m_view->currentIndex().column();
    if (col < 0 || m_view->isColumnHidden(col)) {
        // The first column shown, as the user placed them.
        col = 0;
        for (int v = 0; v < m_header->count(); ++v) {
            const int logical = m_header->logicalIndex(v);
            if (DBGridColumn *c = column(logical); c && c->isVisible()) {
                col = logical;
                break;
            }
        }
    }
    const QModelIndex idx = m_model->index(d->currentRow(), col);
    // From here until the flag is cleared, viewCurrentChanged ignores the view's moves; otherwise
    // the move below would be passed back to the dataset.
    m_syncing = true;
    const bool moved = m_view->currentIndex() != idx;
    if (moved)
        m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    // A hidden grid has nothing to scroll: it goes to its current row when it shows. A shown one that moved
    // its current cell has scrolled to it with the move.
    m_scrollOnShow = !m_view->isVisible();
    if (!m_scrollOnShow && !(moved && m_view->hasAutoScroll()))
        m_view->scrollTo(idx);
    m_syncing = false;
    m_view->verticalHeader()->viewport()->update();
    m_view->viewport()->update();
}

// The way back from the view: a cell move by the user becomes a move of the dataset's current row.
// Moves within the same row need nothing.
void DBGrid::viewCurrentChanged(int row)
{
    if (m_syncing)
        return;
    FbDataSet *d = dataSet();
    if (!d || !d->isActive() || row == d->currentRow())
        return;
    if (!d->setCurrentRow(row))
        QTimer::singleShot(0, this, &DBGrid::syncCurrent); // the edited row could not be posted: stay on it
}

// Figures are worked out on demand and kept per column until footerDirty clears them, so
// repainting the footer does not walk the rows again. Whatever changes rows, values, the filter or
// the columns has to call footerDirty, or old figures stay on show.
double DBGrid::footerValue(int col) const
{
    const DBGridColumn *c = column(col);
    if (!c || c->footerKind() == DBGridColumn::NoFooter || c->footerKind() == DBGridColumn::FooterText)
        return 0;
    if (const auto known = m_footerValues.constFind(col); known != m_footerValues.cend())
        return *known;
    const double value = footerFigure(c, col);
    m_footerValues.insert(col, value);
    return value;
}

// Computes over the rows that pass the filter. For shown values 10, NULL and 20 the count is 3,
// the sum 30 and the average 15, because NULL counts as a row but not as a value.
double DBGrid::footerFigure(const DBGridColumn *c, int col) const
{
    double sum = 0;
    int shown = 0, values = 0;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (!isRowShown(r))
            continue;
        ++shown;
        const QVariant v = m_model->fieldValue(r, col);
        if (!v.isNull()) {
            sum += v.toDouble();
            ++values;
        }
    }
    switch (c->footerKind()) {
    case DBGridColumn::FooterCount:
        return shown;
    case DBGridColumn::FooterSum:
        return sum;
    case DBGridColumn::FooterAvg:
        // With no values at all the average is 0 rather than a division by zero.
        return values > 0 ? sum / values : 0;
    default:
        return 0;
    }
}

QString DBGrid::footerDisplay(int col) const
{
    const DBGridColumn *c = column(col);
    if (!c)
        return QString();
    switch (c->footerKind()) {
    case DBGridColumn::NoFooter:
        return QString();
    case DBGridColumn::FooterText:
        return c->footerText();
    case DBGridColumn::FooterCount:
        // A count does not fall back on the column's display format, unlike the sum and average
        // below, since a mask meant for money would be odd on a number of rows.
        return c->footerFormat().isEmpty() ? QString::number(qint64(footerValue(col)))
                                           : DisplayFormat::formatFloat(c->footerFormat(), footerValue(col));
    default: {
        const QString mask = c->footerFormat().isEmpty() ? c->displayFormat() : c->footerFormat();
        return DisplayFormat::formatFloat(mask, footerValue(col));
    }
    }
}

void DBGrid::footerDirty()
{
    m_footerValues.clear();
    m_footer->update();
}

void DBGrid::setCellColor(const QColor &c)
{
    m_cellColor = c;
    m_view->viewport()->update();
}

void DBGrid::setEvenRowColor(const QColor &c)
{
    m_evenColor = c;
    m_view->viewport()->update();
}

void DBGrid::setOddRowColor(const QColor &c)
{
    m_oddColor = c;
    m_view->viewport()->update();
}

void DBGrid::setFixedColor(const QColor &c)
{
    // An invalid colour leaves the header palettes as they are.
    if (!c.isValid())
        return;
    for (QHeaderView *h : {static_cast<QHeaderView *>(m_header), m_view->verticalHeader()}) {
        QPalette p = h->palette();
        p.setColor(QPalette::Button, c);
        p.setColor(QPalette::Window, c);
        h->setPalette(p);
    }
}

void DBGrid::setFooterColor(const QColor &c)
{
    m_footerColor = c;
    m_footer->update();
}

void DBGrid::setCellFont(const QFont &font, const QColor &color)
{
    m_cellFont = font;
    m_cellFontColor = color;
    m_view->setFont(font);
    m_view->viewport()->update();
}

QFont DBGrid::titleFont() const
{
    return m_header->font();
}

void DBGrid::setTitleFont(const QFont &font, const QColor &color)
{
    m_header->setFont(font);
    m_titleFontColor = color;
    if (color.isValid()) {
        QPalette p = m_header->palette();
        p.setColor(QPalette::ButtonText, color);
        m_header->setPalette(p);
    }
}

void DBGrid::setFooterFont(const QFont &font, const QColor &color)
{
    m_footerFont = font;
    m_footerFontColor = color;
    m_footer->updateGeometry();
    m_footer->update();
}

int DBGrid::rowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

void DBGrid::setRowHeight(int height)
{
    if (height < 1)
        return;
    // The header's minimum is lowered first if the new height is below it. qMin ensures that this
    // call never raises it.
    m_view->verticalHeader()->setMinimumSectionSize(qMin(height, m_view->verticalHeader()->minimumSectionSize()));
    m_view->verticalHeader()->setDefaultSectionSize(height);
}

void DBGrid::setTitleHeight(int height)
{
    if (height < 1)
        return;
    m_header->setTitleHeight(height);
    m_view->relayout();
}

// Builds the look of one cell in layers: base colour, row stripe, the program's handler, then the
// highlight. Later layers win, so the order matters.
DBGridCellParams DBGrid::cellParams(int row, int col) const
{
    DBGridCellParams p;
    const FbDataSet *d = dataSet();
    p.dataSet = d;
    p.row = row;
    p.column = column(col);
    p.font = m_cellFont;
    p.fontColor = m_cellFontColor.isValid() ? m_cellFontColor : palette().color(QPalette::Text);
    p.background = m_cellColor.isValid() ? m_cellColor : palette().color(QPalette::Base);
    // Odd and even are counted from 1 as the user sees them: row 0 is the first row and takes the
    // odd colour.
    if (row % 2 == 0 && m_oddColor.isValid())
        p.background = m_oddColor;
    else if (row % 2 == 1 && m_evenColor.isValid())
        p.background = m_evenColor;
    p.current = d && row == d->currentRow();
    p.selected = m_multiSelect && d && m_selected.contains(d->bookmarkAt(row));
    // Runs before the highlight, with current and selected already filled in, so a handler can use
    // them. Its colours give way on a selected row, while on the current row the background shows
    // through.
    if (onGetCellParams)
        onGetCellParams(p);
    if (p.selected) {
        p.background = palette().color(QPalette::Highlight);
        p.fontColor = palette().color(QPalette::HighlightedText);
    } else if (p.current) {
        // Only a quarter of the highlight is mixed in, which keeps the stripe or the handler's
        // colour recognisable.
        p.background = blend(p.background, palette().color(QPalette::Highlight), 0.25);
    }
    return p;
}

// Decides whether a cell may be edited now; writeCell asks it again before each write. The grid,
// the column, the canEditCell callback and the dataset each can refuse.
bool DBGrid::isCellEditable(int row, int col) const
{
    const DBGridColumn *c = column(col);
    const FbDataSet *d = dataSet();
    if (m_readOnly || !c || c->isReadOnly() || !d || !d->isActive() || row < 0 || row >= d->recordCount())
        return false;
    if (canEditCell && !canEditCell(row, c))
        return false;
    const int f = d->fieldIndex(c->fieldName());
    if (f < 0)
        return false;
    // A lookup field is written through its key field, so without that field there is nowhere to
    // store the choice.
    if (const FbDataSet::LookupField *l = d->lookupField(f); l && d->fieldIndex(l->keyField) < 0)
        return false;
    // When the source does not start editing by itself, a cell opens only if the dataset is
    // already in an edit or insert state.
    return m_source->autoEdit() || d->state() == FbDataSet::dsEdit || d->state() == FbDataSet::dsInsert;
}

// Stores a cell's new value and returns false if any step refuses it. The row is made current
// first, because setValue takes no row and works on the current one.
bool DBGrid::writeCell(int row, int col, const QVariant &value)
{
    DBGridColumn *c = column(col);
    FbDataSet *d = dataSet();
    if (!isCellEditable(row, col))
        return false;
    if (row != d->currentRow() && !d->setCurrentRow(row))
        return false;
    QVariant v = value;
    bool handled = false;
    if (c->onUpdateData)
        c->onUpdateData(c, v, handled);
    // The column's handler has dealt with the value, so neither the edit state nor the field is
    // touched here.
    if (handled)
        return true;
    if (!m_source->startEdit())
        return false;
    const int f = d->fieldIndex(c->fieldName());
    // A lookup column's editor hands over the key of the chosen lookup row.
    if (const FbDataSet::LookupField *l = d->lookupField(f))
        return d->setValue(l->keyField, v);
    return d->setValue(f, v);
}

// Copies the selected rows as lines of tab-separated cells, visible columns only and in the order
// on screen. With no selection it copies the current cell alone. Cells go out as displayed, not as
// stored.
void DBGrid::copyToClipboard() const
{
    const FbDataSet *d = dataSet();
    if (!d)
        return;
    QStringList lines;
    const QList<FbDataSet::Bookmark> rows = selectedRows();
    if (!rows.isEmpty()) {
        const QList<DBGridColumn *> cols = columnsInViewOrder();
        for (FbDataSet::Bookmark b : rows) {
            const int r = d->rowOfBookmark(b);
            QStringList cells;
            for (DBGridColumn *c : cols) {
                if (c->isVisible())
                    cells << c->displayText(r, m_model->fieldValue(r, c->index()));
            }
            lines << cells.join(QLatin1Char('\t'));
        }
    } else {
        const QModelIndex idx = m_view->currentIndex();
        if (const DBGridColumn *c = column(idx.column()); c && idx.isValid())
            lines << c->displayText(idx.row(), m_model->fieldValue(idx.row(), idx.column()));
    }
    SetClipboardText(lines.join(QLatin1Char('\n')));
}

void DBGrid::runEditAction(int action)
{
    // The actions are bit flags, and one whose bit is missing from m_editActions does nothing.
    if (!(m_editActions & action))
        return;
    const QModelIndex idx = m_view->currentIndex();
    switch (action) {
    case EditCopy:
        copyToClipboard();
        break;
    case EditCut:
        copyToClipboard();
        // An invalid QVariant stands for NULL. writeCell still applies the editing rules, so a
        // read-only cell is copied but keeps its value.
        if (idx.isValid())
            writeCell(idx.row(), idx.column(), QVariant());
        break;
    case EditPaste:
        if (idx.isValid())
            writeCell(idx.row(), idx.column(), QApplication::clipboard()->text());
        break;
    case EditDelete:
        if (idx.isValid())
            writeCell(idx.row(), idx.column(), QVariant());
        break;
    case EditSelectAll:
        if (m_multiSelect)
            selectAllRows();
        break;
    default:
        break;
    }
}

// Gets the view's keys first and sets handled for those it uses. The program's handler comes
// before everything else, then the edit actions, then the check box, Escape and Enter.
void DBGrid::viewKeyPressed(QKeyEvent *event, bool &handled)
{
    if (onKeyDown) {
        int key = event->key();
        onKeyDown(key, event->modifiers());
        // A handler that sets the key to 0 has used it up.
        if (key == 0) {
            handled = true;
            return;
        }
    }
    // The keypad flag is taken off so that keys on the numeric keypad match the same combinations.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::ControlModifier || (key == Qt::Key_Delete && mods == Qt::NoModifier)) {
        int action = 0;
        if (key == Qt::Key_C || key == Qt::Key_Insert)
            action = EditCopy;
        else if (key == Qt::Key_X)
            action = EditCut;
        else if (key == Qt::Key_V)
            action = EditPaste;
        else if (key == Qt::Key_A)
            action = EditSelectAll;
        else if (key == Qt::Key_Delete)
            action = EditDelete;
        if (action) {
            runEditAction(action);
            handled = true;
            return;
        }
    }
    const QModelIndex idx = m_view->currentIndex();
    const DBGridColumn *c = column(idx.column());
    if (key == Qt::Key_Space && c && c->isCheckBox() && idx.isValid()) {
        if (isCellEditable(idx.row(), idx.column())) {
            const int state = idx.data(Qt::CheckStateRole).toInt();
            // Goes through the model with the check state role, so the model decides which value
            // to store. On a cell that cannot be edited the space bar is still used up.
            m_model->setData(idx, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        handled = true;
        return;
    }
    if (key == Qt::Key_Escape) {
        FbDataSet *d = dataSet();
        // Escape is used up only when there is an edit or insert to cancel; otherwise it stays
        // unhandled for others.
        if (d && (d->state() == FbDataSet::dsEdit || d->state() == FbDataSet::dsInsert)) {
            d->cancel();
            handled = true;
        }
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_enterLikeTab && idx.isValid()) {
        const QList<DBGridColumn *> cols = columnsInViewOrder();
        int at = cols.indexOf(const_cast<DBGridColumn *>(c));
        int row = idx.row();
        // Looks for the next visible column and goes on to the following row after the last one.
        // With columns A, B and C and B hidden, Enter goes from A to C, and from C to A one row
        // down. The step limit ends the search when no column is visible.
        for (int step = 0; step < cols.size(); ++step) {
            if (++at >= cols.size()) {
                at = 0;
                ++row;
            }
            if (cols[at]->isVisible())
                break;
        }
        // Past the last row the cell stays where it is, yet the key is still used up.
        if (row < m_model->rowCount())
            m_view->setCurrentIndex(m_model->index(row, cols[at]->index()));
        handled = true;
    }
}

// Handles a left press in two parts: buttons inside the cell come first and end the handling;
// after that, with multiple selection on, the press changes the selected rows.
void DBGrid::viewMousePressed(QMouseEvent *event, bool &handled)
{
    const QModelIndex idx = m_view->indexAt(event->position().toPoint());
    const FbDataSet *d = dataSet();
    if (!idx.isValid() || !d || event->button() != Qt::LeftButton)
        return;
    // A cell's button: its row becomes the current one and the button's work runs once the press is over.
    if (DBGridColumn *c = column(idx.column())) {
        const QRect cell = m_view->visualRect(idx);
        const QPoint at = event->position().toPoint();
        for (int b = 0; b < c->editButtonCount(); ++b) {
            if (!c->editButtonRect(cell, b).contains(at))
                continue;
            handled = true;
            m_view->setCurrentIndex(idx);
            // If the dataset refused to leave its row, currentRow still differs and the button's
            // work is not started. The column is the timer's context, so deleting it in the
            // meantime cancels the call.
            if (d->currentRow() == idx.row())
                QTimer::singleShot(0, c, [c, b]() { emit c->editButtonClicked(b); });
            return;
        }
    }
    if (!m_multiSelect)
        return;
    const FbDataSet::Bookmark b = d->bookmarkAt(idx.row());
    if (event->modifiers() & Qt::ControlModifier) {
        toggleSelected(b);
        m_anchor = b;
    } else if ((event->modifiers() & Qt::ShiftModifier) && m_anchor) {
        // The anchor is a bookmark, so the range still starts at the same record after a sort. If
        // its row is gone, from is negative and the range shrinks to the pressed row. The range is
        // added to the selection and the anchor stays.
        const int from = d->rowOfBookmark(m_anchor);
        const int lo = qMin(from < 0 ? idx.row() : from, idx.row());
        const int hi = qMax(from < 0 ? idx.row() : from, idx.row());
        for (int r = lo; r <= hi; ++r) {
            if (isRowShown(r))
                m_selected.insert(d->bookmarkAt(r));
        }
        m_view->viewport()->update();
    } else {
        if (!m_selected.isEmpty())
            clearSelectedRows();
        m_anchor = b;
    }
    // The selection is only a side effect of the press, which still has to move the current cell.
    handled = false;
}

// Names the grid's section in the layout file by the object names from its window down, such as
// "OrdersForm.grid". Renaming a named widget on that path makes the grid look under another
// section, where the stored layout is not found.
QString DBGrid::layoutSection() const
{
    QStringList names;
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        // Widgets that Qt creates itself carry names starting with "qt_" and are left out, as are
        // unnamed ones.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(w->objectName());
        if (w->isWindow())
            break;
    }
    return names.join(QLatin1Char('.'));
}

// Writes one entry per column as place, visibility and width: a visible column in third place, 80
// wide, becomes "2,1,80".
void DBGrid::saveLayout(IniFile &ini) const
{
    const QString section = layoutSection();
    QHash<QString, int> seen;
    for (const DBGridColumn *c : m_columns) {
        const QString field = c->fieldName().toUpper();
        const int n = seen[field]++;
        // A field shown by two columns needs two keys: the first NAME column is stored under NAME,
        // the second under NAME#2. restoreLayout builds its keys the same way, so both must change
        // together.
        const QString key = n == 0 ? field : field + QLatin1Char('#') + QString::number(n + 1);
        ini.writeString(section, key,
                        QStringLiteral("%1,%2,%3")
                            .arg(m_header->visualIndex(c->index()))
                            .arg(c->isVisible() ? 1 : 0)
                            .arg(columnWidth(c)));
    }
}

// Applies a stored layout: visibility and width at once, the order at the end. Columns without a
// well-formed entry, such as ones added since, keep their present state.
void DBGrid::restoreLayout(const IniFile &ini)
{
    const QString section = layoutSection();
    if (!ini.sectionExists(section))
        return;
    QHash<QString, int> seen;
    QList<QPair<int, int>> order; // stored place, column
    for (DBGridColumn *c : m_columns) {
        const QString field = c->fieldName().toUpper();
        const int n = seen[field]++;
        const QString key = n == 0 ? field : field + QLatin1Char('#') + QString::number(n + 1);
        const QStringList parts = ini.readString(section, key).split(QLatin1Char(','));
        if (parts.size() != 3)
            continue;
        bool okPlace = false, okWidth = false;
        const int place = parts[0].toInt(&okPlace);
        const int width = parts[2].toInt(&okWidth);
        c->setVisible(parts[1] == QLatin1String("1"));
        // Comes after setVisible, because columnChanged can resize a visible column to its design
        // width.
        if (okWidth && width > 0)
            setColumnWidth(c, width);
        if (okPlace)
            order << qMakePair(place, c->index());
    }
    // Sections are placed from left to right, so a later move does not push aside those already in
    // place. Moving them as they are read would shift earlier ones.
    std::sort(order.begin(), order.end());
    for (const auto &[place, logical] : order) {
        // A stored place can exceed the present number of columns, so it is held within the
        // header.
        const int target = qBound(0, place, m_header->count() - 1);
        m_header->moveSection(m_header->visualIndex(logical), target);
    }
}

void DBGrid::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // syncCurrent left the scrolling for this moment because the grid was hidden.
    if (m_scrollOnShow) {
        m_scrollOnShow = false;
        if (m_view->currentIndex().isValid())
            m_view->scrollTo(m_view->currentIndex());
    }
    const QString file = LayoutStore::fileName();
    // The name of the file last read is kept, so showing the grid again does not overwrite the
    // user's changes, while a different file is read afresh.
    if (m_storeLayout && !file.isEmpty() && file != m_layoutFile) {
        m_layoutFile = file;
        restoreLayout(IniFile(file));
    }
}

void DBGrid::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Saves to the file that showEvent read from. Until one was read the name is empty and nothing
    // is written, so a grid that was not shown leaves the stored layout alone.
    if (m_storeLayout && !m_layoutFile.isEmpty()) {
        try {
            IniFile ini(m_layoutFile);
            saveLayout(ini);
        } catch (const IniWriteError &) {
            // A shop folder that refuses writes keeps the old layout; the grid itself is unaffected.
        }
    }
}
