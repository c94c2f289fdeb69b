#pragma once

#include <QLineEdit>
#include <QVariant>

class DBFieldLink;
class DataSource;

// A number of a field: shown by its display format, edited plainly; an empty edit is NULL. Without a data
// source it keeps the number itself (value, setValue), as the filter panels use it.
class DBNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBNumberEdit(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    void setDataField(const QString &name);
    DBFieldLink *link() const { return m_link; }
    void setDisplayFormat(const QString &mask);
    QString displayFormat() const { return m_mask; }
    void setDecimals(int decimals);
    // The number shown: the field's, or the edit's own without a data source (NULL when empty).
    QVariant value() const;
    void setValue(const QVariant &value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue(bool editing);
    void userEdited(const QString &text);

    DBFieldLink *m_link;
    QString m_mask;
    QVariant m_own;
};
