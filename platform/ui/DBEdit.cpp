#include "platform/ui/DBEdit.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBFieldLink.h"
#include "platform/ui/DisplayFormat.h"
#include "platform/ui/NumberValidator.h"

#include <QDoubleValidator>
#include <QIntValidator>

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_link(new DBFieldLink(this))
{
    m_link->onRead = [this] { readField(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { m_link->write(text); });
}

void DBEdit::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

void DBEdit::setDataField(const QString &name)
{
    m_link->setFieldName(name);
}

void DBEdit::setValueText(const QString &text)
{
    setText(text);
    m_link->write(text);
}

void DBEdit::readField()
{
    const FbDataSet *d = m_link->dataSet();
    const int f = d ? d->fieldIndex(m_link->fieldName()) : -1;
    const QMetaType::Type type = f >= 0 ? d->field(f).metaType : QMetaType::UnknownType;
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short) {
        if (!qobject_cast<const QIntValidator *>(validator()))
            setValidator(new QIntValidator(this));
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        if (!qobject_cast<const QDoubleValidator *>(validator()))
            setValidator(NumberValidator::plain(this)); // written back as the field's text form
    } else if (validator()) {
        setValidator(nullptr);
    }
    const QVariant v = m_link->value();
    // Numbers are edited without thousands separators, in the form the field takes back.
    const QString shown = v.typeId() == QMetaType::QDateTime ? DisplayFormat::formatValue(v, QString()) : v.toString();
    // The row read again with the same text (another field of it changed) leaves the caret where the user has it.
    if (shown == text())
        return;
    setText(shown);
    setCursorPosition(0);
}
