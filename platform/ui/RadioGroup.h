#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A titled group of radio buttons made from a list of item texts; one item (or none, -1) is chosen.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    // Rebuilds the buttons; the chosen place stays chosen when it still exists.
    void setItems(const QStringList &items);
    // The buttons stand in this many columns, filled top to bottom (one by default).
    void setColumns(int columns);
    int columns() const { return m_columns; }
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    void placeButtons();

    QStringList m_items;
    int m_columns = 1;
    QButtonGroup *m_group;
};
