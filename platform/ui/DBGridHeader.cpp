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
    if (m_titleHeight > 0)
        s.setHeight(m_titleHeight);
    s.setHeight(s.height() + filterHeight());
    return s;
}

void DBGridHeader::setTitleHeight(int height)
{
    m_titleHeight = height;
    updateGeometry();
    m_grid->view()->updateGeometry();
    placeFilters();
}

void DBGridHeader::setFilterVisible(bool on)
{
    m_filterVisible = on;
    updateFilters();
    updateGeometry();
    // The view takes the header's new height at its next layout.
    QMetaObject::invokeMethod(m_grid->view(), "updateGeometries", Qt::QueuedConnection);
}

void DBGridHeader::updateFilters()
{
    qDeleteAll(m_edits);
    m_edits.clear();
    if (m_filterVisible) {
        for (DBGridColumn *c : m_grid->columns()) {
            auto *edit = new QLineEdit(viewport());
            edit->setObjectName(QStringLiteral("Filter_") + c->fieldName());
            edit->setText(c->filterText());
            edit->setClearButtonEnabled(false);
            connect(edit, &QLineEdit::textChanged, c, &DBGridColumn::setFilterText);
            m_edits << edit;
        }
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
        e->setGeometry(sectionViewportPosition(i), height() - h, sectionSize(i), h);
        e->show();
    }
}

void DBGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect title = rect;
    title.setHeight(rect.height() - filterHeight());
    QHeaderView::paintSection(painter, title, logicalIndex);
}
