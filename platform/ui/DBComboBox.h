#pragma once

#include <QComboBox>
#include <QStringList>
#include <QVariant>

class DBFieldLink;
class DataSource;

// A combo box of a field with two parallel lists: the texts it shows and the values it stores; the entry
// shown at place n stores the value at place n. Without stored values the shown text is stored.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    void setDataField(const QString &name);
    DBFieldLink *link() const { return m_link; }

    QStringList items() const;
    // Replaces the shown texts; the current entry stays where it was.
    void setItems(const QStringList &items);
    QStringList keyItems() const { return m_keys; }
    void setKeyItems(const QStringList &keys);
    void clearLists();
    void addEntry(const QString &shown, const QString &stored);

    // The value the current entry stands for; NULL when no entry is chosen.
    QVariant value() const;
    // Chooses the entry of a stored value (none when no entry has it).
    void setValue(const QVariant &value);
    // Writes the current entry's value into the field (through the edit state).
    bool writeValue();

signals:
    // The user chose an entry.
    void valueChosen(const QVariant &value);

private:
    void readField();

    DBFieldLink *m_link;
    QStringList m_keys;
    bool m_loading = false;
};
