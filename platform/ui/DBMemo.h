#pragma once

#include <QPlainTextEdit>

class DBFieldLink;
class DataSource;

// A multi-line text of a field, written through the dataset's edit state as the user types.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    void setDataField(const QString &name);
    DBFieldLink *link() const { return m_link; }

private:
    DBFieldLink *m_link;
    bool m_loading = false;
};
