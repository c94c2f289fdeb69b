/*
 * Connects a widget to one field of whatever dataset its source currently holds. Signals of the
 * dataset that touch the current row end in read, which calls the widget's onRead; values from the
 * widget go through write into the dataset. m_writing suppresses read during a write, so the
 * widget is not refilled while the user types.
 */
#include "platform/ui/DBFieldLink.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DataSource.h"

DBFieldLink::DBFieldLink(QObject *parent) : QObject(parent)
{
}

void DBFieldLink::setDataSource(DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &DataSource::dataSetChanged, this, &DBFieldLink::attach);
    attach();
}

void DBFieldLink::setFieldName(const QString &name)
{
    m_field = name;
    read();
}

FbDataSet *DBFieldLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DBFieldLink::attach()
{
    // Only the dataset's connections are dropped here; the one to the source has to survive,
    // because it brings the link back to attach when the dataset is replaced.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_attached = dataSet();
    if (FbDataSet *d = m_attached) {
        m_connections << connect(d, &FbDataSet::rowsReset, this, &DBFieldLink::read)
                      << connect(d, &FbDataSet::currentChanged, this, &DBFieldLink::read)
                      << connect(d, &FbDataSet::stateChanged, this, &DBFieldLink::read)
                      << connect(d, &FbDataSet::rowChanged, this,
                                 [this](int row) {
                                     if (m_attached && row == m_attached->currentRow())
                                         read();
                                 })
                      << connect(d, &FbDataSet::fieldChanged, this, [this](int row, int) {
                             // A lookup field changes with its key field, so any field of the row counts.
                             if (!m_writing && m_attached && row == m_attached->currentRow())
                                 read();
                         });
    }
    read();
}

bool DBFieldLink::hasValue() const
{
    const FbDataSet *d = dataSet();
    return d && d->isActive() && d->currentRow() >= 0 && d->fieldIndex(m_field) >= 0;
}

QVariant DBFieldLink::value() const
{
    return hasValue() ? dataSet()->value(m_field) : QVariant();
}

bool DBFieldLink::editing() const
{
    const FbDataSet *d = dataSet();
    return d && d->state() == FbDataSet::dsEdit;
}

bool DBFieldLink::write(const QVariant &value)
{
    if (!hasValue())
        return false;
    // Entering edit state tells the views too; this widget already shows what it writes.
    m_writing = true;
    // The field is set only if the source agreed to edit.
    const bool ok = m_source->startEdit() && dataSet()->setValue(m_field, value);
    // Cleared before the read below, which would otherwise do nothing and leave the refused value
    // in the widget.
    m_writing = false;
    if (!ok)
        read(); // the row refused the value: show what it holds
    return ok;
}

void DBFieldLink::read()
{
    // onRead may still be unset when a source is attached.
    if (!m_writing && onRead)
        onRead();
}
