#pragma once

#include <QObject>
#include <QPointer>

#include "platform/db/FbDataSet.h"

// What grids and data-aware widgets are bound to: a dataset, and whether a user's change may put it into
// edit state by itself (auto edit). Several views share one source.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    DataSource(FbDataSet *dataSet, QObject *parent);

    FbDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(FbDataSet *dataSet);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

    // True when the current row can take a value now: it is being edited or inserted, or it browses and
    // auto edit put it into edit state.
    bool startEdit();

signals:
    void dataSetChanged();

private:
    QPointer<FbDataSet> m_dataSet;
    bool m_autoEdit = true;
};
