/*
 * Joins a key field and a list of rows: reads of the field select a row, and a row picked by the
 * user is written back and then signalled. Without a dataset the pick is only signalled.
 */
#include "platform/ui/DBLookupComboBox.h"

#include "platform/ui/DBFieldLink.h"
#include "platform/ui/DataSource.h"

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : LookupListCombo(parent), m_link(new DBFieldLink(this))
{
    m_link->onRead = [this] { readField(); };
    // Qt emits activated only for a user's choice, not for a selection made by code.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_loading)
            return;
        const QVariant key = keyAt(index);
        if (m_link->dataSet())
            m_link->write(key);
        emit keyValueChanged(key);
    });
}

void DBLookupComboBox::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

void DBLookupComboBox::setDataField(const QString &name)
{
    m_link->setFieldName(name);
}

void DBLookupComboBox::setListSource(DataSource *source)
{
    if (m_listSource)
        disconnect(m_listSource, nullptr, this, nullptr);
    // The field is read again after the list is replaced, so that its key is selected among the
    // new rows.
    m_listSource = source;
    setListDataSet(source ? source->dataSet() : nullptr);
    if (source) {
        connect(source, &DataSource::dataSetChanged, this, [this] {
            setListDataSet(m_listSource->dataSet());
            readField();
        });
    }
    readField();
}

void DBLookupComboBox::setKeyValue(const QVariant &key)
{
    m_loading = true;
    setCurrentKey(key);
    m_loading = false;
}

void DBLookupComboBox::readField()
{
    // Unbound, the key set by the caller is left alone.
    if (m_link->dataSet())
        setKeyValue(m_link->value());
}
