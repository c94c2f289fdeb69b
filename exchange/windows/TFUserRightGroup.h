#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class DataSource;

namespace Ui {
class TFUserRightGroup;
}

// A user group of the rights window, edited in place on the window's current group row: its id (read
// only), system key and name. The window posts or cancels by the dialog's result.
class TFUserRightGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TFUserRightGroup(QWidget *parent = nullptr);
    ~TFUserRightGroup() override;

    QStringList LangMessages;
    void setDataSource(DataSource *groups);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFUserRightGroup> ui;
};

extern TFUserRightGroup *FUserRightGroup;
