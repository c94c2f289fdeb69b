#pragma once

#include "platform/ui/LookupListCombo.h"

class DBFieldLink;
class DataSource;

// A lookup combo box: its drop-down lists the rows of a list source, it shows the list field of the
// chosen row and stores that row's key in its field. Unbound, it simply holds a key value.
class DBLookupComboBox : public LookupListCombo
{
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    void setDataField(const QString &name);
    DBFieldLink *link() const { return m_link; }
    void setListSource(DataSource *source);
    DataSource *listSource() const { return m_listSource; }

    QVariant keyValue() const { return currentKey(); }
    void setKeyValue(const QVariant &key);

signals:
    // The user chose a row.
    void keyValueChanged(const QVariant &key);

private:
    void readField();

    DBFieldLink *m_link;
    DataSource *m_listSource = nullptr;
    bool m_loading = false;
};
