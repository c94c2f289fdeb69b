#include "platform/ui/DBNumberEdit.h"

#include "platform/ui/DBFieldLink.h"
#include "platform/ui/DisplayFormat.h"

#include <QDoubleValidator>
#include <QLocale>

DBNumberEdit::DBNumberEdit(QWidget *parent) : QLineEdit(parent), m_link(new DBFieldLink(this))
{
    auto *v = new QDoubleValidator(this);
    v->setNotation(QDoubleValidator::StandardNotation);
    setValidator(v);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_link->onRead = [this] { showValue(hasFocus()); };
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
    static_cast<QDoubleValidator *>(const_cast<QValidator *>(validator()))->setDecimals(decimals);
}

void DBNumberEdit::focusInEvent(QFocusEvent *event)
{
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
    const QVariant v = m_link->value();
    QString shown;
    if (v.isNull())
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
    if (text.trimmed().isEmpty()) {
        m_link->write(QVariant());
        return;
    }
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (ok)
        m_link->write(value);
}
