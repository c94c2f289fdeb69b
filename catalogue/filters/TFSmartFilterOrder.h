#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TFSmartFilterOrder;
}

// The order of the smart filter's profiles: their names in a list the user reorders by dragging an entry
// onto another within the list. Enter presses OK, Escape Cancel.
class TFSmartFilterOrder : public QDialog
{
    Q_OBJECT
public:
    explicit TFSmartFilterOrder(QWidget *parent = nullptr);
    ~TFSmartFilterOrder() override;

    QStringList LangMessages;

    void setNames(const QStringList &names);
    // The names in the order the list shows them.
    QStringList names() const;
    // Moves the entry at one place to another, as a drop does.
    void moveEntry(int from, int to);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TFSmartFilterOrder> ui;
};

extern TFSmartFilterOrder *FSmartFilterOrder;
