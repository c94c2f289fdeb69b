/*
 * Runs the colour picker window and carries its result back to a line edit. PickEditColor puts the
 * edit's text into ColorText and runs the dialog; showing it calls FormShow, which sets the
 * starting colour from that text. A click in the grid or the accepted colour dialog stores
 * ChosenColor and ColorText and closes with IdOk, upon which PickEditColor writes ColorText to the
 * edit.
 */
#include "content/colour/TFColorPicker.h"

#include "platform/ui/ModalLayer.h"
#include "platform/ui/TMMColorBox.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ProgramIcons.h"
#include "shell/SharedCursors.h"
#include "shell/WindowLooks.h"

#include "ui_TFColorPicker.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

// Created by the first PickEditColor and reused afterwards, so ColorText and ChosenColor outlive
// each run.
TFColorPicker *FColorPicker = nullptr;

TFColorPicker::TFColorPicker(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFColorPicker>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    TMMColorBox *box = colorBox();
    box->setDotWidth(TMMColorBox::dwSmall);
    box->setColorsTyp(TMMColorBox::ctLinear);
    box->setWebSafe(true);
    box->setZoom(TMMColorBox::zsNormal);
    box->setPickerCursor(SharedCursors::cursor(SharedCursors::crPicker));
    ui->AColorDialog->setIcon(ProgramIcons::icon(QStringLiteral("Editor/AColorDialog")));
    ui->AColorAbort->setIcon(ProgramIcons::icon(QStringLiteral("Editor/AColorAbort")));
    colorEdit()->addAction(ui->AColorDialog, QLineEdit::TrailingPosition);
    colorEdit()->addAction(ui->AColorAbort, QLineEdit::TrailingPosition);
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    connect(box, &TMMColorBox::HoverColorChanged, this, &TFColorPicker::MMColorBoxHoverColorChanged);
    connect(box, &TMMColorBox::SelectedColorChanged, this, &TFColorPicker::MMColorBoxSelectedColorChanged);
    connect(ui->AColorDialog, &QAction::triggered, this, &TFColorPicker::DBETDBgColorEditButtons0Click);
    connect(ui->AColorAbort, &QAction::triggered, this, &TFColorPicker::DBETDBgColorEditButtons1Click);
    // Comes after setupUi and the creation of ColorDialog, so the child objects exist when the
    // language set is loaded.
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFColorPicker::~TFColorPicker() = default;

TMMColorBox *TFColorPicker::colorBox() const
{
    return ui->MMColorBox;
}

QLineEdit *TFColorPicker::colorEdit() const
{
    return ui->DBETDBgColor;
}

void TFColorPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window returns;
    // they must not reset the colours.
    if (!event->spontaneous())
        FormShow();
}

void TFColorPicker::FormShow()
{
    ChosenColor = clNoneColor;
    if (!ColorText.isEmpty()) {
        ChosenColor = HexToColor(ColorText);
        colorBox()->setSelectedColor(ChosenColor);
    } else {
        colorBox()->setSelectedColor(clNoneColor);
    }
    showColor(ChosenColor, ColorToHex(ChosenColor, QStringLiteral("#")));
}

// Changes the field's look and text only, so hovering over the grid leaves ChosenColor and
// ColorText alone. A colour without a valid QColor is shown on white.
void TFColorPicker::showColor(TColor color, const QString &text)
{
    QLineEdit *edit = colorEdit();
    const QColor shown = ToQColor(color);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, shown.isValid() ? shown : QColor(Qt::white));
    p.setColor(QPalette::Text, ContrastColor(shown.isValid() ? shown : QColor(Qt::white)));
    edit->setPalette(p);
    edit->setText(text);
}

void TFColorPicker::MMColorBoxHoverColorChanged(TColor color, const QString &htmlColor)
{
    Q_UNUSED(htmlColor);
    showColor(color, ColorToHex(color, QStringLiteral("#")));
}

void TFColorPicker::MMColorBoxSelectedColorChanged(TColor color, const QString &htmlColor)
{
    // Both values are stored before done, as the caller reads them once the dialog has closed.
    ChosenColor = color;
    ColorText = htmlColor;
    done(ModalLayer::IdOk);
}

void TFColorPicker::DBETDBgColorEditButtons0Click()
{
    const QColor start = ToQColor(colorBox()->SelectedColor());
    ColorDialog->setCurrentColor(start.isValid() ? start : QColor(Qt::white));
    // Cancelling the colour dialog returns to the picker, which stays open with its values
    // unchanged.
    if (ModalLayer::execDialog(ColorDialog) != QDialog::Accepted)
        return;
    ChosenColor = FromQColor(ColorDialog->currentColor());
    ColorText = ColorToHex(ChosenColor, QStringLiteral("#"));
    done(ModalLayer::IdOk);
}

void TFColorPicker::DBETDBgColorEditButtons1Click()
{
    // PickEditColor takes a colour on IdOk only, so the edit keeps its text.
    done(ModalLayer::IdAbort);
}

void PickEditColor(QLineEdit *edit)
{
    if (!edit)
        return;
    if (!FColorPicker)
        FColorPicker = new TFColorPicker;
    const QPoint corner = edit->mapToGlobal(QPoint(0, 0));
    int top = corner.y() - 2 + edit->height();
    QScreen *screen = edit->screen() ? edit->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    // An edit at y 900, 24 high, gives top 922. If the work area ends at 1040, 118 remain; a
    // picker 200 high then goes above, to 900 - 2 - 200 = 698. The sum top + height is used since
    // QRect::bottom() is one less.
    if (work.top() + work.height() - top < FColorPicker->height())
        top = corner.y() - 2 - FColorPicker->height();
    FColorPicker->move(corner.x() - 2, top);
    // Must be set before the dialog is run, because FormShow reads it when the window appears.
    FColorPicker->ColorText = edit->text();
    if (ModalLayer::execDialog(FColorPicker) != ModalLayer::IdOk)
        return;
    SetColorEditText(edit, FColorPicker->ColorText);
}
