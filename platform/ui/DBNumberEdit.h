#pragma once

#include <QLineEdit>

class DBFieldLink;
class DataSource;

// A number of a field: shown by its display format, edited plainly; an empty edit is NULL.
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

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue(bool editing);
    void userEdited(const QString &text);

    DBFieldLink *m_link;
    QString m_mask;
};
