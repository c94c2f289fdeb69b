#pragma once

#include <QLineEdit>

class DBFieldLink;
class DataSource;

// A one-line edit of a field: shows the current row's value and writes what the user types through the
// dataset's edit state. Integer and number fields only take numbers.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    void setDataField(const QString &name);
    DBFieldLink *link() const { return m_link; }
    // Sets the text as if the user had typed it: the field takes it too.
    void setValueText(const QString &text);

private:
    void readField();

    DBFieldLink *m_link;
};
