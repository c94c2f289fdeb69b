#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TFDialogReplace;
}

// The question of a replace in the scripts editor: Yes replaces the match, No goes to the next one, Cancel ends
// the search (the results are the button codes IdYes, IdNo and IdCancel). Yes has the focus; Enter presses it,
// Escape presses Cancel.
class TFDialogReplace : public QDialog
{
    Q_OBJECT
public:
    explicit TFDialogReplace(QWidget *parent = nullptr);
    ~TFDialogReplace() override;

    QStringList LangMessages;

    // Its top left corner at a point of the screen, kept on the screen.
    void placeAt(const QPoint &topLeft);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::TFDialogReplace> ui;
};

// Made on first use and kept.
extern TFDialogReplace *FDialogReplace;
