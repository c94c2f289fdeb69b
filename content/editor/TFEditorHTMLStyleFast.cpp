/*
 * Writes four style fields into Element at each change and also offers them, trimmed, through
 * getters. Unlike the full style dialog it does not read the element's present style: showEvent
 * empties the fields and later edits overwrite the four properties. Element has to be set before
 * the show; while it or Document is missing, ApplyStyle does nothing and the getters are the only
 * way out for the values.
 */
#include "content/editor/TFEditorHTMLStyleFast.h"

#include "content/colour/ColorEditButtons.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "shell/WindowLooks.h"

#include "ui_TFEditorHTMLStyleFast.h"

#include <QShowEvent>

TFEditorHTMLStyleFast *FEditorHTMLStyleFast = nullptr;

TFEditorHTMLStyleFast::TFEditorHTMLStyleFast(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFEditorHTMLStyleFast>())
{
    ui->setupUi(this);
    setUpDialog(true, false);
    ui->DBCBFont->addItems(LanguageLines(LangMessages, QStringLiteral("FontList")));
    ui->DBCBSize->addItems(LanguageLines(LangMessages, QStringLiteral("SizeList")));
    connect(ui->DBCBFont, &QComboBox::currentTextChanged, this, [this]() { ApplyStyle(); });
    connect(ui->DBCBSize, &QComboBox::currentTextChanged, this, [this]() { ApplyStyle(); });
    for (QLineEdit *edit : {ui->DBEColor, ui->DBEBgcolor}) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit]() {
            PaintColorEdit(edit);
            ApplyStyle();
        });
        // Both buttons get ApplyStyle as a callback because a colour set from code does not emit
        // textEdited.
        AddColorPickerButton(edit, [this]() { ApplyStyle(); });
        AddRecentColorsButton(edit, [this]() { ApplyStyle(); });
    }
}

TFEditorHTMLStyleFast::~TFEditorHTMLStyleFast() = default;

void TFEditorHTMLStyleFast::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // Emptying the fields of the last show writes nothing into this show's element.
        const HtmlElement element = Element;
        // With a null Element, ApplyStyle returns at once. Otherwise emptying a font box that
        // still held "Arial" would emit currentTextChanged and send an empty font along with the
        // old size and colours to the new element.
        Element = {};
        ui->DBCBFont->setCurrentIndex(-1);
        ui->DBCBFont->setEditText(QString());
        ui->DBCBSize->setCurrentIndex(-1);
        ui->DBCBSize->setEditText(QString());
        SetColorEditText(ui->DBEColor, QString());
        SetColorEditText(ui->DBEBgcolor, QString());
        // Comes back only after the last field is empty, so the first write is caused by the
        // user's own change.
        Element = element;
        ui->DBCBFont->setFocus();
    }
    EditorDialog::showEvent(event);
}

QString TFEditorHTMLStyleFast::font() const
{
    return ui->DBCBFont->currentText().trimmed();
}

QString TFEditorHTMLStyleFast::size() const
{
    return ui->DBCBSize->currentText().trimmed();
}

QString TFEditorHTMLStyleFast::color() const
{
    return ui->DBEColor->text().trimmed();
}

QString TFEditorHTMLStyleFast::bgcolor() const
{
    return ui->DBEBgcolor->text().trimmed();
}

void TFEditorHTMLStyleFast::ApplyStyle()
{
    if (!Document || Element.isNull())
        return;
    // All four go out together: a change of colour alone also sends the font and size fields, as
    // empty values if they are blank.
    Document->setStyleProperties(Element, {{QStringLiteral("font-family"), font()},
                                           {QStringLiteral("font-size"), size()},
                                           {QStringLiteral("color"), color()},
                                           {QStringLiteral("background-color"), bgcolor()}});
}

void TFEditorHTMLStyleFast::BSaveClick()
{
    // Colours are remembered on saving, so one that was merely typed and then abandoned is not
    // passed on from here.
    RememberColor(ui->DBEColor);
    RememberColor(ui->DBEBgcolor);
    accept();
}
