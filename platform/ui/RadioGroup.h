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
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QStringList m_items;
    QButtonGroup *m_group;
};
