/*
 * Fills a combo box from a dataset by copying its rows into an item model. A changed dataset,
 * field, column list or extra entry leads to refill, which rebuilds the model: the empty entry
 * first, then the special one, then the rows. The first item of a model row carries its key under
 * Qt::UserRole, and keyAt and indexOfKey work from that alone. The choice survives a rebuild by
 * its key, not by its position.
 */
#include "platform/ui/LookupListCombo.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DisplayFormat.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Null equals only null. Values that both read as numbers are compared as numbers, so 5 matches
// "5.0"; otherwise their texts must be equal.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool an = false, bn = false;
    const double x = a.toDouble(&an), y = b.toDouble(&bn);
    if (an && bn)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

LookupListCombo::LookupListCombo(QWidget *parent) : QComboBox(parent)
{
    m_model = new QStandardItemModel(this);
    m_view = new QTreeView(this);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->header()->setStretchLastSection(true);
    setModel(m_model);
    setView(m_view);
}

void LookupListCombo::setListDataSet(FbDataSet *dataSet)
{
    // The former dataset must stop calling refill before another takes its place. With a null
    // dataset only the extra entries remain.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_list = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &FbDataSet::rowsReset, this, &LookupListCombo::refill)
                      << connect(dataSet, &FbDataSet::rowChanged, this, &LookupListCombo::refill)
                      << connect(dataSet, &FbDataSet::rowRemoved, this, &LookupListCombo::refill)
                      << connect(dataSet, &FbDataSet::afterPost, this, &LookupListCombo::refill);
    }
    refill();
}

void LookupListCombo::setKeyField(const QString &name)
{
    m_keyField = name;
    refill();
}

void LookupListCombo::setListField(const QString &names)
{
    m_listField = names;
    refill();
}

void LookupListCombo::setEmptyEntry(bool on)
{
    m_emptyEntry = on;
    refill();
}

void LookupListCombo::setSpecialEntry(const QVariant &key, const QString &text)
{
    m_special = true;
    m_specialKey = key;
    m_specialText = text;
    refill();
}

void LookupListCombo::setSpecialEntryText(const QString &text)
{
    // Without a special entry there is no key for the text to stand for.
    if (!m_special)
        return;
    m_specialText = text;
    refill();
}

void LookupListCombo::setColumns(const QList<LookupListColumn> &columns)
{
    m_columns = columns;
    refill();
}

void LookupListCombo::setColumnTitle(int index, const QString &title)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].title = title;
    // Titles do not touch the rows, so the dataset is not read again.
    updateHeaders();
}

QStringList LookupListCombo::shownFields() const
{
    QStringList fields;
    for (const LookupListColumn &c : m_columns)
        fields << c.fieldName;
    // Keeps the list from being empty, since refill relies on a first column to hold the key.
    // "NAME;CODE" gives NAME.
    if (fields.isEmpty())
        fields << m_listField.section(QLatin1Char(';'), 0, 0).trimmed();
    return fields;
}

void LookupListCombo::updateHeaders()
{
    const QStringList fields = shownFields();
    // A lone column gets a header only when it has a title; two or more always show theirs.
    m_view->setHeaderHidden(m_columns.size() < 2 && (m_columns.isEmpty() || m_columns.first().title.isEmpty()));
    for (int c = 0; c < fields.size(); ++c) {
        const QString title = c < m_columns.size() ? m_columns[c].title : QString();
        m_model->setHeaderData(c, Qt::Horizontal, title.isEmpty() ? fields[c] : title);
        if (c < m_columns.size() && m_columns[c].width > 0)
            m_view->setColumnWidth(c, m_columns[c].width);
    }
}

void LookupListCombo::refill()
{
    // Drops a call that arrives while the model is being rebuilt.
    if (m_filling)
        return;
    m_filling = true;
    // Read before the model is cleared, as clearing loses the current row and its key.
    const QVariant keep = currentKey();
    const QStringList fields = shownFields();
    const QString shown = m_listField.section(QLatin1Char(';'), 0, 0).trimmed();
    m_model->clear();
    m_model->setColumnCount(fields.size());
    if (m_emptyEntry) {
        QList<QStandardItem *> items;
        for (int c = 0; c < fields.size(); ++c)
            items << new QStandardItem();
        items.first()->setData(QVariant(), Qt::UserRole);
        m_model->appendRow(items);
    }
    if (m_special) {
        QList<QStandardItem *> items;
        // The text goes under the field the box shows, or in the first column when that field is
        // not listed. With columns CODE and NAME and list field NAME it lands in column 1, while
        // its key stays on column 0.
        const int shownAt = qMax(0, fields.indexOf(shown));
        for (int c = 0; c < fields.size(); ++c)
            items << new QStandardItem(c == shownAt ? m_specialText : QString());
        items.first()->setData(m_specialKey, Qt::UserRole);
        m_model->appendRow(items);
    }
    FbDataSet *d = m_list;
    if (d && d->isActive()) {
        const int key = d->fieldIndex(m_keyField);
        QList<int> idx;
        for (const QString &f : fields)
            idx << d->fieldIndex(f);
        for (int r = 0; r < d->recordCount(); ++r) {
            QList<QStandardItem *> items;
            for (int c = 0; c < idx.size(); ++c)
                items << new QStandardItem(DisplayFormat::formatValue(d->valueAt(r, idx[c]), QString()));
            // Without a known key field the rows are listed with null keys.
            items.first()->setData(key >= 0 ? d->valueAt(r, key) : QVariant(), Qt::UserRole);
            m_model->appendRow(items);
        }
    }
    const int shownColumn = qMax(0, fields.indexOf(shown, 0));
    setModelColumn(fields.contains(shown) ? shownColumn : 0);
    // Clearing the model also removed its headers, so they are set again after each rebuild.
    updateHeaders();
    // A key that is no longer listed gives -1, which leaves nothing chosen.
    setCurrentIndex(indexOfKey(keep));
    m_filling = false;
}

QVariant LookupListCombo::keyAt(int index) const
{
    // No choice reads as null, just as the empty entry does.
    if (index < 0 || index >= m_model->rowCount())
        return QVariant();
    return m_model->item(index, 0)->data(Qt::UserRole);
}

int LookupListCombo::indexOfKey(const QVariant &key) const
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QVariant k = m_model->item(r, 0)->data(Qt::UserRole);
        // A null key finds a row only while the empty entry is on. The first match wins, so a
        // special entry with key 0 comes before a dataset row with key 0.
        if (sameKey(k, key) && (!key.isNull() || m_emptyEntry))
            return r;
    }
    return -1;
}

void LookupListCombo::setCurrentKey(const QVariant &key)
{
    setCurrentIndex(indexOfKey(key));
}
