/*
 * Keeps a combo box and a dataset field in step through a DBFieldLink. A user's choice goes
 * through value into the field, and a read of the field comes back through setValue, which selects
 * the matching entry. m_loading is set while the code itself changes the list or the selection.
 */
#include "platform/ui/DBComboBox.h"

#include "platform/ui/DBFieldLink.h"

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), m_link(new DBFieldLink(this))
{
    m_link->onRead = [this] { readField(); };
    connect(this, &QComboBox::activated, this, [this](int) {
        if (m_loading)
            return;
        if (m_link->dataSet())
            writeValue();
        // Emitted after the write, and also for an unbound box.
        emit valueChosen(value());
    });
}

void DBComboBox::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

void DBComboBox::setDataField(const QString &name)
{
    m_link->setFieldName(name);
}

QStringList DBComboBox::items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    return list;
}

void DBComboBox::setItems(const QStringList &items)
{
    m_loading = true;
    const int keep = currentIndex();
    clear();
    addItems(items);
    // The entry is kept by place, not by text: with entry 4 chosen and only three new items,
    // nothing stays selected. A bound box then selects by the field's value again.
    setCurrentIndex(keep < count() ? keep : -1);
    m_loading = false;
    if (m_link->dataSet())
        readField();
}

void DBComboBox::setKeyItems(const QStringList &keys)
{
    m_keys = keys;
    if (m_link->dataSet())
        readField();
}

void DBComboBox::clearLists()
{
    m_loading = true;
    clear();
    m_keys.clear();
    m_loading = false;
}

void DBComboBox::addEntry(const QString &shown, const QString &stored)
{
    m_loading = true;
    addItem(shown);
    m_keys << stored;
    m_loading = false;
}

QVariant DBComboBox::value() const
{
    const int i = currentIndex();
    if (i < 0)
        return QVariant();
    if (m_keys.isEmpty())
        return itemText(i);
    // An entry past the end of the stored values reads as NULL: with three texts and two keys, the
    // third gives NULL.
    return i < m_keys.size() ? QVariant(m_keys[i]) : QVariant();
}

void DBComboBox::setValue(const QVariant &v)
{
    m_loading = true;
    int found = -1;
    if (!v.isNull()) {
        const QString text = v.toString();
        found = m_keys.isEmpty() ? findText(text) : int(m_keys.indexOf(text));
        // A stored value may have no shown text at its place yet.
        if (found >= count())
            found = -1;
    }
    setCurrentIndex(found);
    m_loading = false;
}

bool DBComboBox::writeValue()
{
    return m_link->write(value());
}

void DBComboBox::readField()
{
    setValue(m_link->value());
}
