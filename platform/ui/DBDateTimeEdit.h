#pragma once

#include <QDateTimeEdit>

class DBFieldLink;
class DataSource;

// A date, time or date and time of a field. NULL shows as an empty box; Delete empties it.
class DBDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
public:
    enum Kind { Date, Time, DateTime };

    explicit DBDateTimeEdit(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    void setDataField(const QString &name);
    DBFieldLink *link() const { return m_link; }
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    bool isEmpty() const { return dateTime() == minimumDateTime(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readField();
    void userChanged(const QDateTime &value);

    DBFieldLink *m_link;
    Kind m_kind = DateTime;
    bool m_loading = false;
};
