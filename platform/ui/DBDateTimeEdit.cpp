/*
 * Shows a date or time field in an editor that has no empty state of its own, by letting the
 * minimum date and time stand for NULL in both directions. readField fills the editor under
 * m_loading, so the resulting change signal is not written back; any other change goes through
 * userChanged into the field.
 */
#include "platform/ui/DBDateTimeEdit.h"

#include "platform/ui/DBFieldLink.h"

#include <QKeyEvent>
#include <QLocale>

namespace {

// The earliest value stands for NULL and shows as a blank.
const QDateTime kEmpty(QDate(1800, 1, 1), QTime(0, 0));

} // namespace

DBDateTimeEdit::DBDateTimeEdit(QWidget *parent) : QDateTimeEdit(parent), m_link(new DBFieldLink(this))
{
    setMinimumDateTime(kEmpty);
    // The special text replaces the minimum value on screen. It is a space because Qt treats an
    // empty special text as none.
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setKind(DateTime);
    m_link->onRead = [this] { readField(); };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &DBDateTimeEdit::userChanged);
}

void DBDateTimeEdit::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

void DBDateTimeEdit::setDataField(const QString &name)
{
    m_link->setFieldName(name);
}

void DBDateTimeEdit::setKind(Kind kind)
{
    m_kind = kind;
    const QLocale l;
    switch (kind) {
    case Date:
        setDisplayFormat(l.dateFormat(QLocale::ShortFormat));
        break;
    case Time:
        setDisplayFormat(l.timeFormat(QLocale::LongFormat));
        break;
    case DateTime:
        setDisplayFormat(l.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + l.timeFormat(QLocale::ShortFormat));
        break;
    }
}

void DBDateTimeEdit::readField()
{
    m_loading = true;
    const QVariant v = m_link->value();
    if (v.isNull() || !v.isValid()) {
        setDateTime(kEmpty);
    } else if (v.typeId() == QMetaType::QTime) {
        // A bare time needs some date to be shown; any date used here must lie above kEmpty's, or
        // midnight could read as NULL.
        setDateTime(QDateTime(QDate(1899, 12, 30), v.toTime()));
    } else {
        setDateTime(v.toDateTime());
    }
    m_loading = false;
}

void DBDateTimeEdit::userChanged(const QDateTime &value)
{
    if (m_loading)
        return;
    if (value == kEmpty)
        m_link->write(QVariant());
    else if (m_kind == Date)
        m_link->write(QDateTime(value.date(), QTime(0, 0)));
    else
        m_link->write(value);
}

void DBDateTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier &&
        !isReadOnly()) {
        // The change signal from this call makes userChanged write NULL.
        setDateTime(kEmpty);
        return;
    }
    if (isEmpty() && !isReadOnly() && event->text().size() == 1 && event->text().at(0).isDigit()) {
        // Typing into an empty box starts from today.
        setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    }
    QDateTimeEdit::keyPressEvent(event);
}
