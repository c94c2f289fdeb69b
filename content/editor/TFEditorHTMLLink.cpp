/*
 * Hands the four fields of a link back as plain text through getters, with no check of the
 * address. The fields are reset in showEvent, so what the user typed can be read until the next
 * show.
 */
#include "content/editor/TFEditorHTMLLink.h"

#include "ui_TFEditorHTMLLink.h"

#include <QShowEvent>

TFEditorHTMLLink *FEditorHTMLLink = nullptr;

TFEditorHTMLLink::TFEditorHTMLLink(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TFEditorHTMLLink>())
{
    ui->setupUi(this);
    // Captions and keys are the same list, so target() returns what the user sees; the empty first
    // entry stands for a link without a target.
    const QStringList targets = {QString(), QStringLiteral("_blank"), QStringLiteral("_self"),
                                 QStringLiteral("_parent"), QStringLiteral("_top")};
    ui->DBCBTarget->setItems(targets);
    ui->DBCBTarget->setKeyItems(targets);
    setUpDialog(true, false);
}

TFEditorHTMLLink::~TFEditorHTMLLink() = default;

void TFEditorHTMLLink::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; resetting then would wipe what the user has typed.
    if (!event->spontaneous()) {
        ui->DBEHref->setText(QStringLiteral("http://"));
        ui->DBETitle->clear();
        ui->DBEName->clear();
        ui->DBCBTarget->setValue(QStringLiteral("_self"));
        ui->DBEHref->setFocus();
    }
    EditorDialog::showEvent(event);
}

QString TFEditorHTMLLink::href() const
{
    return ui->DBEHref->text();
}

QString TFEditorHTMLLink::target() const
{
    return ui->DBCBTarget->value().toString();
}

QString TFEditorHTMLLink::title() const
{
    return ui->DBETitle->text();
}

QString TFEditorHTMLLink::name() const
{
    return ui->DBEName->text();
}
