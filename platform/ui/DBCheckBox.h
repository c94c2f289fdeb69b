#pragma once

#include <QCheckBox>
#include <QVariant>

class DBFieldLink;
class DataSource;

// A check box of a field: ticked when the field holds the checked value ("1" unless set otherwise).
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    void setDataField(const QString &name);
    DBFieldLink *link() const { return m_link; }
    void setValueChecked(const QVariant &value) { m_checked = value; }
    void setValueUnchecked(const QVariant &value) { m_unchecked = value; }

private:
    DBFieldLink *m_link;
    QVariant m_checked = 1;
    QVariant m_unchecked = 0;
    bool m_loading = false;
};
