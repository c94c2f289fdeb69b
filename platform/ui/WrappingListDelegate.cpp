#include "platform/ui/WrappingListDelegate.h"

#include <QApplication>
#include <QListView>
#include <QStyle>

WrappingListDelegate::WrappingListDelegate(QListView *list) : QStyledItemDelegate(list), m_list(list)
{
}

void WrappingListDelegate::install(QListView *list)
{
    list->setItemDelegate(new WrappingListDelegate(list));
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setUniformItemSizes(false);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize WrappingListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = m_list->viewport()->width();
    if (width <= 0)
        return QStyledItemDelegate::sizeHint(option, index);
    // The style wraps a text to the width of the row it is given; a check box beside the text takes its
    // share of that row when the row is painted.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    int textWidth = width;
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        opt.rect = QRect(0, 0, width, opt.fontMetrics.height());
        textWidth = m_list->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, m_list).width();
    }
    QStyleOptionViewItem wrapped = option;
    wrapped.rect = QRect(0, 0, textWidth, opt.fontMetrics.height());
    wrapped.features |= QStyleOptionViewItem::WrapText;
    return QSize(width, QStyledItemDelegate::sizeHint(wrapped, index).height());
}
