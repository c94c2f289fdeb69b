#pragma once

#include "platform/ui/HtmlColor.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QColorDialog;
class QLineEdit;
class TMMColorBox;

namespace Ui {
class TFColorPicker;
}

// The colour picker: a small borderless window with the colour grid, a field that shows the colour under
// the mouse, a button for the desktop's colour dialog and one that closes without a choice. It closes with
// OK (and ColorText, ChosenColor) when the user picks a colour, with Abort from its close button.
class TFColorPicker : public QDialog
{
    Q_OBJECT
public:
    explicit TFColorPicker(QWidget *parent = nullptr);
    ~TFColorPicker() override;

    QStringList LangMessages;
    // The colour text handed in, and the one handed back.
    QString ColorText;
    TColor ChosenColor = clNoneColor;

    TMMColorBox *colorBox() const;
    QLineEdit *colorEdit() const;
    QColorDialog *ColorDialog = nullptr;

    void FormShow();
    void MMColorBoxHoverColorChanged(TColor color, const QString &htmlColor);
    void MMColorBoxSelectedColorChanged(TColor color, const QString &htmlColor);
    void DBETDBgColorEditButtons0Click();
    void DBETDBgColorEditButtons1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showColor(TColor color, const QString &text);

    std::unique_ptr<Ui::TFColorPicker> ui;
};

extern TFColorPicker *FColorPicker;

// Opens the picker under a colour edit (above it where the work area leaves too little room below); a
// chosen colour becomes the edit's value and colour.
void PickEditColor(QLineEdit *edit);
