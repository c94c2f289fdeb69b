/*
 * Shows a number formatted when idle and plain while focused, and stores each readable edit at
 * once. The value lives in the linked field when a data source is set, otherwise in m_own; value,
 * setValue and userEdited all choose by that same test.
 */
#include "platform/ui/DBNumberEdit.h"

#include "platform/ui/DBFieldLink.h"
#include "platform/ui/DisplayFormat.h"
#include "platform/ui/NumberValidator.h"

#include <QDoubleValidator>
#include <QLocale>

DBNumberEdit::DBNumberEdit(QWidget *parent) : QLineEdit(parent), m_link(new DBFieldLink(this))
{
    setValidator(new NumberValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_link->onRead = [this] { showValue(hasFocus()); };
    // textEdited fires only for the user's typing, so the setText in showValue cannot cause a
    // write.
    connect(this, &QLineEdit::textEdited, this, &DBNumberEdit::userEdited);
}

void DBNumberEdit::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

void DBNumberEdit::setDataField(const QString &name)
{
    m_link->setFieldName(name);
}

void DBNumberEdit::setDisplayFormat(const QString &mask)
{
    m_mask = mask;
    showValue(hasFocus());
}

void DBNumberEdit::setDecimals(int decimals)
{
    // The cast relies on the validator set in the constructor; one of a type other than
    // QDoubleValidator must not replace it.
    static_cast<QDoubleValidator *>(const_cast<QValidator *>(validator()))->setDecimals(decimals);
}

QVariant DBNumberEdit::value() const
{
    return m_link->dataSource() ? m_link->value() : m_own;
}

void DBNumberEdit::setValue(const QVariant &value)
{
    if (m_link->dataSource()) {
        m_link->write(value);
        return;
    }
    m_own = value.isNull() || !value.isValid() ? QVariant() : QVariant(value.toDouble());
    showValue(hasFocus());
}

void DBNumberEdit::focusInEvent(QFocusEvent *event)
{
    // Switches to the plain text before the base class handles the focus, so its selection applies
    // to the text being edited.
    showValue(true);
    QLineEdit::focusInEvent(event);
}

void DBNumberEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    showValue(false);
}

void DBNumberEdit::showValue(bool editing)
{
    const QVariant v = value();
    QString shown;
    if (v.isNull() || !v.isValid())
        shown.clear();
    else if (editing)
        shown = QLocale().toString(v.toDouble(), 'g', 15).remove(QLocale().groupSeparator());
    else
        shown = DisplayFormat::formatValue(v, m_mask);
    // The same text again (another field of the row changed) leaves the caret where the user has it.
    if (shown != text())
        setText(shown);
}

void DBNumberEdit::userEdited(const QString &text)
{
    const bool own = !m_link->dataSource();
    if (text.trimmed().isEmpty()) {
        if (own)
            m_own = QVariant();
        else
            m_link->write(QVariant());
        return;
    }
    bool ok = false;
    const double number = QLocale().toDouble(text, &ok);
    // Text that is not yet a number, such as a lone minus sign, leaves the stored value as it was.
    if (!ok)
        return;
    if (own)
        m_own = number;
    else
        m_link->write(number);
}
