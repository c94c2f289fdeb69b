#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class DataSource;

namespace Ui {
class TFUserRightOperTable;
}

// One table of an operation's set, edited in place on the window's current row: the server table (free
// text), the local table (a table of the local database, its name lower-cased; views and system tables are
// not offered, except the view the row already names) and the key fields.
class TFUserRightOperTable : public QDialog
{
    Q_OBJECT
public:
    explicit TFUserRightOperTable(QWidget *parent = nullptr);
    ~TFUserRightOperTable() override;

    QStringList LangMessages;
    void setDataSource(DataSource *tables);

    // The tables of the local database, lower-cased, by name.
    static QStringList LocalTableNames();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFUserRightOperTable> ui;
    DataSource *m_tables = nullptr;
};

extern TFUserRightOperTable *FUserRightOperTable;
