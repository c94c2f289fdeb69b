#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class FbDataSet;
class QStandardItemModel;
class QTreeView;

// One column of a lookup drop-down list.
struct LookupListColumn
{
    QString fieldName;
    QString title;
    int width = 0;
};

// A combo box whose drop-down lists the rows of a dataset in one or more titled columns; the box shows
// the list field of the chosen row and stands for that row's key value.
class LookupListCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupListCombo(QWidget *parent = nullptr);

    void setListDataSet(FbDataSet *dataSet);
    FbDataSet *listDataSet() const { return m_list; }
    void setKeyField(const QString &name);
    QString keyField() const { return m_keyField; }
    // The field the box shows; with several names ("NAME;CODE") the first is shown.
    void setListField(const QString &names);
    QString listField() const { return m_listField; }
    // An empty first entry that stands for no value (NULL).
    void setEmptyEntry(bool on);
    // A first entry of its own text that stands for the key given (a "none" entry of key 0, say).
    void setSpecialEntry(const QVariant &key, const QString &text);
    void setSpecialEntryText(const QString &text);
    bool hasSpecialEntry() const { return m_special; }

    // The drop-down's columns; without any, the list field alone is listed.
    const QList<LookupListColumn> &columns() const { return m_columns; }
    void setColumns(const QList<LookupListColumn> &columns);
    void setColumnTitle(int index, const QString &title);

    // Reads the list dataset's rows again.
    void refill();
    QVariant keyAt(int index) const;
    int indexOfKey(const QVariant &key) const;
    QVariant currentKey() const { return keyAt(currentIndex()); }
    void setCurrentKey(const QVariant &key);

private:
    QStringList shownFields() const;
    void updateHeaders();

    QPointer<FbDataSet> m_list;
    QString m_keyField;
    QString m_listField;
    bool m_emptyEntry = false;
    bool m_special = false;
    QVariant m_specialKey;
    QString m_specialText;
    QList<LookupListColumn> m_columns;
    QStandardItemModel *m_model;
    QTreeView *m_view;
    QList<QMetaObject::Connection> m_connections;
    bool m_filling = false;
};
