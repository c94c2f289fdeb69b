/*
 * A horizontal grid header that can hold a row of filter edits below the titles. updateFilters
 * keeps one edit per column and passes text both ways between edit and column, while placeFilters
 * lays the edits under their sections. sizeHint, placeFilters and paintSection share filterHeight,
 * so the room asked for, the edits and the titles agree.
 */
#include "platform/ui/DBGridHeader.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

DBGridHeader::DBGridHeader(DBGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // The edits are plain children of the viewport and do not move with the sections, so each of
    // these changes has to place them again.
    connect(this, &QHeaderView::sectionResized, this, &DBGridHeader::placeFilters);
    connect(this, &QHeaderView::sectionMoved, this, &DBGridHeader::placeFilters);
    connect(this, &QHeaderView::geometriesChanged, this, &DBGridHeader::placeFilters);
}

int DBGridHeader::filterHeight() const
{
    return m_filterVisible ? fontMetrics().height() + 8 : 0;
}

QSize DBGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Zero or less keeps the style's own height. A title height of 30 and a font 16 high give 54
    // with the filters shown, 30 without.
    if (m_titleHeight > 0)
        s.setHeight(m_titleHeight);
    s.setHeight(s.height() + filterHeight());
    return s;
}

void DBGridHeader::setTitleHeight(int height)
{
    m_titleHeight = height;
    updateGeometry();
    placeFilters();
}

void DBGridHeader::setFilterVisible(bool on)
{
    m_filterVisible = on;
    updateFilters();
    updateGeometry();
}

void DBGridHeader::updateFilters()
{
    // Hiding the filters wants none, which deletes the edits; the texts stay in the columns and
    // fill the new edits later.
    const int wanted = m_filterVisible ? m_grid->columnCount() : 0;
    // The edits are made again only when the columns changed: one of them may be the one being typed in.
    bool same = m_edits.size() == wanted;
    for (int i = 0; same && i < wanted; ++i)
        same = m_edits[i]->property("column").value<QObject *>() == m_grid->column(i);
    if (!same) {
        qDeleteAll(m_edits);
        m_edits.clear();
        for (int i = 0; i < wanted; ++i) {
            DBGridColumn *c = m_grid->column(i);
            auto *edit = new QLineEdit(viewport());
            edit->setObjectName(QStringLiteral("Filter_") + c->fieldName());
            edit->setProperty("column", QVariant::fromValue<QObject *>(c));
            // With the column as receiver, Qt drops the connection when either side is destroyed.
            connect(edit, &QLineEdit::textChanged, c, &DBGridColumn::setFilterText);
            m_edits << edit;
        }
    }
    for (int i = 0; i < m_edits.size(); ++i) {
        const QString text = m_grid->column(i)->filterText();
        // Setting equal text would still move the cursor to the end while the user types. New
        // edits are filled here after being connected; the column ignores the echo of its own
        // text.
        if (m_edits[i]->text() != text)
            m_edits[i]->setText(text);
    }
    placeFilters();
}

void DBGridHeader::placeFilters()
{
    const int h = filterHeight();
    for (int i = 0; i < m_edits.size(); ++i) {
        QLineEdit *e = m_edits[i];
        if (isSectionHidden(i) || i >= count()) {
            e->hide();
            continue;
        }
        // The edits take the bottom strip: in a header 54 high with h of 24 they start at y 30.
        e->setGeometry(sectionViewportPosition(i), height() - h, sectionSize(i), h);
        e->show();
    }
}

void DBGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect title = rect;
    // The base class centres and draws within this shorter rectangle, leaving the strip to the
    // edits.
    title.setHeight(rect.height() - filterHeight());
    QHeaderView::paintSection(painter, title, logicalIndex);
}
