/*
 * Keeps a list of radio buttons whose ids in the button group are their places in the item list.
 * Rebuilding the items or changing the columns lays the buttons out again through placeButtons,
 * which computes the grid cell from the id.
 */
#include "platform/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    new QGridLayout(this);
    // idClicked comes from user clicks, not from setChecked, so setItemIndex emits nothing.
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::itemIndexChanged);
}

void RadioGroup::setItems(const QStringList &items)
{
    const int keep = itemIndex();
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        b->setObjectName(objectName() + QStringLiteral("Item") + QString::number(i));
        m_group->addButton(b, i);
    }
    placeButtons();
    // The old buttons took their checked state with them; a kept index that is now past the end
    // leaves nothing chosen.
    setItemIndex(keep);
}

void RadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    placeButtons();
}

void RadioGroup::placeButtons()
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const QList<QAbstractButton *> buttons = m_group->buttons();
    // Rounds up: 5 items in 2 columns give 3 rows, so item 3 stands at row 0, column 1.
    const int rows = (int(buttons.size()) + m_columns - 1) / m_columns;
    for (QAbstractButton *b : buttons) {
        const int i = m_group->id(b);
        grid->removeWidget(b);
        grid->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    }
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    // No place chosen: a button group only clears when it is not exclusive.
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}
