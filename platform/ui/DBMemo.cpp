/*
 * Copies a field's text into the editor on each read and writes the whole text back on each
 * change, unless the memo is read-only.
 */
#include "platform/ui/DBMemo.h"

#include "platform/ui/DBFieldLink.h"

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(new DBFieldLink(this))
{
    m_link->onRead = [this] {
        // setPlainText emits textChanged too, and without the flag a read would write straight
        // back.
        m_loading = true;
        setPlainText(m_link->value().toString());
        m_loading = false;
    };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading && !isReadOnly())
            m_link->write(toPlainText());
    });
}

void DBMemo::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

void DBMemo::setDataField(const QString &name)
{
    m_link->setFieldName(name);
}
