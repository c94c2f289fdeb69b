#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

#include "platform/ui/DataSource.h"
class FbDataSet;

// Binds one widget to one field of a data source: tells the widget when to show the field again (another
// row, a reopened dataset, a change of the field) and writes the widget's value through the dataset's
// edit state. The widget's own writes do not come back to it.
class DBFieldLink : public QObject
{
    Q_OBJECT
public:
    explicit DBFieldLink(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    void setFieldName(const QString &name);
    QString fieldName() const { return m_field; }
    FbDataSet *dataSet() const;

    // The dataset is open and has a current row with this field.
    bool hasValue() const;
    QVariant value() const;
    // Starts editing when the source allows it and sets the field; false when the row cannot take it.
    bool write(const QVariant &value);
    // The dataset state is edit (not insert).
    bool editing() const;

    // Called whenever the widget should show the field again.
    std::function<void()> onRead;

private:
    void attach();
    void read();

    QPointer<DataSource> m_source;
    QPointer<FbDataSet> m_attached;
    QString m_field;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
};
