#include "platform/ui/DBCheckBox.h"

#include "platform/ui/DBFieldLink.h"

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), m_link(new DBFieldLink(this))
{
    m_link->onRead = [this] {
        m_loading = true;
        const QVariant v = m_link->value();
        setChecked(!v.isNull() && v.toString() == m_checked.toString());
        m_loading = false;
    };
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        // Unbound, it is a plain check box; bound, a refused value puts the box back.
        if (!m_loading && m_link->dataSet() && !m_link->write(on ? m_checked : m_unchecked))
            m_link->onRead();
    });
}

void DBCheckBox::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

void DBCheckBox::setDataField(const QString &name)
{
    m_link->setFieldName(name);
}
