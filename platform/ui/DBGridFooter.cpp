/*
 * Paints the footer row of a grid, one cell under each visible column. It keeps no figures of its
 * own: positions come from the view's header, the texts, fonts and colours from the grid, at each
 * repaint.
 */
#include "platform/ui/DBGridFooter.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

DBGridFooter::DBGridFooter(DBGrid *grid) : QWidget(grid), m_grid(grid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DBGridFooter::sizeHint() const
{
    // The fixed vertical policy makes this the actual height: a font 16 high gives a footer of 22.
    return QSize(100, QFontMetrics(m_grid->footerFont()).height() + 6);
}

void DBGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor bg = m_grid->footerColor().isValid() ? m_grid->footerColor() : palette().color(QPalette::Button);
    p.fillRect(rect(), bg);
    const QTableView *view = m_grid->view();
    const QHeaderView *header = view->horizontalHeader();
    const int left = view->viewport()->geometry().left() + view->frameWidth();
    p.setFont(m_grid->footerFont());
    p.setPen(m_grid->footerFontColor().isValid() ? m_grid->footerFontColor() : palette().color(QPalette::ButtonText));
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        // The header's viewport position accounts for scrolling and for sections the user dragged,
        // so cells follow their columns although i counts in logical order.
        const QRect cell(left + header->sectionViewportPosition(i), 0, header->sectionSize(i), height());
        // The border needs another pen; restore brings back the text colour for drawText.
        p.save();
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.restore();
        const DBGridColumn *c = m_grid->column(i);
        // The border is already drawn, so a column without a footer still shows an empty cell.
        if (c->footerKind() == DBGridColumn::NoFooter)
            continue;
        const Qt::Alignment align = c->footerKind() == DBGridColumn::FooterText ? Qt::AlignLeft : Qt::AlignRight;
        p.drawText(cell.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter), m_grid->footerDisplay(i));
    }
}
