/*
 * Holds the dataset that bound widgets share, announces its replacement and decides whether the
 * current row can take a value.
 */
#include "platform/ui/DataSource.h"

#include "platform/db/FbDataSet.h"

DataSource::DataSource(QObject *parent) : QObject(parent)
{
}

DataSource::DataSource(FbDataSet *dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet)
{
}

void DataSource::setDataSet(FbDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet = dataSet;
    emit dataSetChanged();
}

bool DataSource::startEdit()
{
    if (!m_dataSet || !m_dataSet->isActive() || m_dataSet->currentRow() < 0)
        return false;
    const FbDataSet::State s = m_dataSet->state();
    // A row already in edit or insert state accepts changes even with auto edit off.
    if (s == FbDataSet::dsEdit || s == FbDataSet::dsInsert)
        return true;
    return m_autoEdit && m_dataSet->edit();
}
