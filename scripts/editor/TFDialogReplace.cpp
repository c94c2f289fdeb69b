/*
 * Turns the buttons of a modal question into ModalLayer result codes. Each button calls done()
 * with its own code, and reject() is routed to the cancel code too. The shared pointer is cleared
 * when the instance it names is destroyed.
 */
#include "scripts/editor/TFDialogReplace.h"

#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "ui_TFDialogReplace.h"

#include <QGuiApplication>
#include <QScreen>

TFDialogReplace *FDialogReplace = nullptr;

TFDialogReplace::TFDialogReplace(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFDialogReplace>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->BYes, &QPushButton::clicked, this, [this]() { done(ModalLayer::IdYes); });
    connect(ui->BNo, &QPushButton::clicked, this, [this]() { done(ModalLayer::IdNo); });
    connect(ui->BCancel, &QPushButton::clicked, this, [this]() { done(ModalLayer::IdCancel); });
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFDialogReplace::~TFDialogReplace()
{
    if (FDialogReplace == this)
        FDialogReplace = nullptr;
}

void TFDialogReplace::placeAt(const QPoint &topLeft)
{
    // The size must be settled first, since the clamping below uses width() and height().
    adjustSize();
    QPoint at = topLeft;
    if (const QScreen *screen = QGuiApplication::screenAt(topLeft) ? QGuiApplication::screenAt(topLeft)
                                                                     : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // With an area from 0 to 1919, a dialog 300 wide asked for at 1800 lands at 1619. The qMax
        // keeps the bounds in order when the dialog is larger than the area.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(at);
}

void TFDialogReplace::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->BYes->setFocus();
}

void TFDialogReplace::reject()
{
    // Escape arrives here; the base version would end with QDialog::Rejected instead.
    done(ModalLayer::IdCancel);
}
