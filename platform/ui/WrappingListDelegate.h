#pragma once

#include <QStyledItemDelegate>

class QListView;

// Rows of a list that break their text into as many lines as the list's width needs, so a narrow list shows
// every caption whole and never scrolls sideways.
class WrappingListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit WrappingListDelegate(QListView *list);

    // Gives the list this delegate, word wrapping and no sideways scroll bar; rows follow its width.
    static void install(QListView *list);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QListView *m_list;
};
