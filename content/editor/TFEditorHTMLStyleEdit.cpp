/*
 * Shows an element's inline style in controls and writes it back while the user edits. FormShow
 * reads the properties listed in styleNames() and spreads them over the fields by position; Apply
 * gathers the fields in the same order and writes them all in one call. The constructor connects
 * the fields to Apply, and the Loaded flag holds Apply back while FormShow fills them. Document
 * and Element have to be set before the show.
 */
#include "content/editor/TFEditorHTMLStyleEdit.h"

#include "content/colour/ColorEditButtons.h"
#include "content/markup/StyleValues.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "shell/WindowLooks.h"

#include "ui_TFEditorHTMLStyleEdit.h"

#include <QShowEvent>

TFEditorHTMLStyleEdit *FEditorHTMLStyleEdit = nullptr;

namespace {

// The style properties the dialog reads and writes, in the order of the values Apply hands over.
const QStringList &styleNames()
{
    // The position in this list is the only link between a property and its field: text-decoration
    // is number 7, so FormShow reads value(7) and Apply puts its text eighth. A name added,
    // removed or moved here needs the same change in both methods, or values land in the wrong
    // properties.
    static const QStringList names = {QStringLiteral("font-family"),
                                      QStringLiteral("font-size"),
                                      QStringLiteral("text-transform"),
                                      QStringLiteral("font-weight"),
                                      QStringLiteral("font-style"),
                                      QStringLiteral("font-variant"),
                                      QStringLiteral("line-height"),
                                      QStringLiteral("text-decoration"),
                                      QStringLiteral("color"),
                                      QStringLiteral("background-color"),
                                      QStringLiteral("background-image"),
                                      QStringLiteral("background-repeat"),
                                      QStringLiteral("background-attachment"),
                                      QStringLiteral("background-position-x"),
                                      QStringLiteral("background-position-y")};
    return names;
}

void setKeys(DBComboBox *combo, const QStringList &keys)
{
    // The CSS keywords serve as captions and as keys, so value() can go into the style without
    // translation.
    combo->setItems(keys);
    combo->setKeyItems(keys);
}

void setEditText(QComboBox *combo, const QString &text)
{
    // The order matters: in an editable combo box, setting the index to -1 empties the edit line,
    // so the text has to follow. It also lets the field show a value that is not in its list.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

} // namespace

TFEditorHTMLStyleEdit::TFEditorHTMLStyleEdit(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFEditorHTMLStyleEdit>())
{
    ui->setupUi(this);
    // The empty key is the first entry of each keyed list and stands for a property that is not
    // given.
    const QString none;
    setKeys(ui->DBCBWeight, {none, QStringLiteral("bold"), QStringLiteral("bolder"), QStringLiteral("lighter"),
                             QStringLiteral("normal"), QStringLiteral("100"), QStringLiteral("200"),
                             QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("500"), QStringLiteral("600"),
                             QStringLiteral("700"), QStringLiteral("800"), QStringLiteral("900")});
    setKeys(ui->DBCBStyle, {none, QStringLiteral("normal"), QStringLiteral("italic"), QStringLiteral("oblique")});
    setKeys(ui->DBCBVariant, {none, QStringLiteral("normal"), QStringLiteral("small-caps")});
    // Here the empty entry and "none" differ: the first hands over an empty value, the second is a
    // CSS keyword that is written into the style.
    setKeys(ui->DBCBTextTransform, {none, QStringLiteral("capitalize"), QStringLiteral("lowercase"),
                                    QStringLiteral("uppercase"), QStringLiteral("none")});
    setKeys(ui->DBCBBackgroundRepeat, {none, QStringLiteral("no-repeat"), QStringLiteral("repeat"),
                                       QStringLiteral("repeat-x"), QStringLiteral("repeat-y")});
    setKeys(ui->DBCBBackgroundAttach, {none, QStringLiteral("fixed"), QStringLiteral("scroll")});
    setUpDialog(true, false);
    ui->DBCBFont->addItems(LanguageLines(LangMessages, QStringLiteral("FontList")));
    ui->DBCBSize->addItems(LanguageLines(LangMessages, QStringLiteral("SizeList")));
    ui->DBCBLineHeight->addItems(LanguageLines(LangMessages, QStringLiteral("LineHeight")));
    ui->DBCBBackgroundPosH->addItems(LanguageLines(LangMessages, QStringLiteral("BackgroundPosH")));
    ui->DBCBBackgroundPosV->addItems(LanguageLines(LangMessages, QStringLiteral("BackgroundPosV")));

    // One handler serves all the fields, since Apply reads every control afresh and need not know
    // which one changed.
    const auto apply = [this]() { Apply(); };
    // These boxes take free text, so the signal used is the one that fires both for typing and for
    // picking from the list.
    for (QComboBox *combo :
         {ui->DBCBFont, ui->DBCBSize, ui->DBCBLineHeight, ui->DBCBBackgroundPosH, ui->DBCBBackgroundPosV})
        connect(combo, &QComboBox::currentTextChanged, this, apply);
    for (DBComboBox *combo : {ui->DBCBWeight, ui->DBCBStyle, ui->DBCBVariant, ui->DBCBTextTransform,
                              ui->DBCBBackgroundRepeat, ui->DBCBBackgroundAttach})
        connect(combo, &DBComboBox::valueChosen, this, apply);
    for (QCheckBox *box : {ui->DBCBTextDecorBlink, ui->DBCBTextDecorLineThrough, ui->DBCBTextDecorOverLine,
                           ui->DBCBTextDecorUnderLine, ui->DBCBTextDecorNone})
        connect(box, &QCheckBox::toggled, this, apply);
    for (QLineEdit *edit : {ui->DBEColor, ui->DBEBackgroundColor}) {
        // QLineEdit emits textEdited for the user's typing but not for setText, so a colour set
        // from code does not come through here. That is why the picker button below gets its own
        // call to Apply.
        connect(edit, &QLineEdit::textEdited, this, [this, edit]() {
            PaintColorEdit(edit);
            Apply();
        });
        AddColorPickerButton(edit, apply);
    }
    connect(ui->DBCBBackground, &PictureComboBox::textChosen, this, apply);
    // The picture list is fetched when the control asks for it, not at the show, so it reflects
    // the files of that moment. Without LoadFiles the list stays as it is.
    connect(ui->DBCBBackground, &PictureComboBox::listRequested, this, [this]() {
        if (LoadFiles)
            ui->DBCBBackground->setPictures(LoadFiles());
    });
    connect(ui->DBCBBackground, &PictureComboBox::pickRequested, this, [this]() {
        const QString path = PickFile ? PickFile() : QString();
        // An empty path means that no file was picked, and the field and the element keep their
        // present picture.
        if (path.isEmpty())
            return;
        ui->DBCBBackground->setEditText(path);
        // Of this control's signals only textChosen is connected to Apply, so a path set from code
        // is written by this explicit call.
        Apply();
    });
}

TFEditorHTMLStyleEdit::~TFEditorHTMLStyleEdit() = default;

void TFEditorHTMLStyleEdit::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    EditorDialog::showEvent(event);
}

void TFEditorHTMLStyleEdit::FormShow()
{
    // Has to come before the first field is touched. Setting a field emits its change signal, and
    // Apply would then write the new element's font together with the previous element's size,
    // colours and the rest.
    Loaded = false;
    ui->PCStyle->setCurrentIndex(0);
    // Without a document the list is empty. QStringList::value() gives an empty string for an
    // index out of range, so the fields are then emptied instead of the read failing.
    const QStringList v = Document ? Document->styleProperties(Element, styleNames()) : QStringList();
    const auto value = [&v](int i) { return v.value(i); };
    setEditText(ui->DBCBFont, value(0));
    setEditText(ui->DBCBSize, value(1));
    ui->DBCBTextTransform->setValue(value(2));
    ui->DBCBWeight->setValue(value(3));
    ui->DBCBStyle->setValue(value(4));
    ui->DBCBVariant->setValue(value(5));
    setEditText(ui->DBCBLineHeight, value(6));
    const TextDecorations d = ParseTextDecoration(value(7));
    ui->DBCBTextDecorBlink->setChecked(d.blink);
    ui->DBCBTextDecorLineThrough->setChecked(d.lineThrough);
    ui->DBCBTextDecorOverLine->setChecked(d.overline);
    ui->DBCBTextDecorUnderLine->setChecked(d.underline);
    ui->DBCBTextDecorNone->setChecked(d.none);
    SetColorEditText(ui->DBEColor, CssColorText(value(8)));
    SetColorEditText(ui->DBEBackgroundColor, CssColorText(value(9)));
    // The field holds the bare path; CssUrlValue in Apply is the way back to the form the style
    // needs.
    setEditText(ui->DBCBBackground, CssUrlPath(value(10)));
    ui->DBCBBackgroundRepeat->setValue(value(11));
    ui->DBCBBackgroundAttach->setValue(value(12));
    setEditText(ui->DBCBBackgroundPosH, value(13));
    setEditText(ui->DBCBBackgroundPosV, value(14));
    // Set only after the last field, as Apply writes the whole set and every field must by then
    // belong to this element.
    Loaded = true;
}

void TFEditorHTMLStyleEdit::Apply()
{
    // Besides the loading phase, this covers a dialog shown without a document or element: the
    // fields can be edited, but nothing is written.
    if (!Loaded || !Document || Element.isNull())
        return;
    TextDecorations d;
    d.blink = ui->DBCBTextDecorBlink->isChecked();
    d.lineThrough = ui->DBCBTextDecorLineThrough->isChecked();
    d.overline = ui->DBCBTextDecorOverLine->isChecked();
    d.underline = ui->DBCBTextDecorUnderLine->isChecked();
    d.none = ui->DBCBTextDecorNone->isChecked();
    // The values stand in the order of styleNames(). Free text is trimmed, while the keyed boxes
    // give their keys unchanged.
    const QStringList values = {ui->DBCBFont->currentText().trimmed(),
                                ui->DBCBSize->currentText().trimmed(),
                                ui->DBCBTextTransform->value().toString(),
                                ui->DBCBWeight->value().toString(),
                                ui->DBCBStyle->value().toString(),
                                ui->DBCBVariant->value().toString(),
                                ui->DBCBLineHeight->currentText().trimmed(),
                                TextDecorationValue(d),
                                ui->DBEColor->text().trimmed(),
                                ui->DBEBackgroundColor->text().trimmed(),
                                CssUrlValue(ui->DBCBBackground->currentText()),
                                ui->DBCBBackgroundRepeat->value().toString(),
                                ui->DBCBBackgroundAttach->value().toString(),
                                ui->DBCBBackgroundPosH->currentText().trimmed(),
                                ui->DBCBBackgroundPosV->currentText().trimmed()};
    QList<QPair<QString, QString>> properties;
    // The loop runs over the names, and value(i) gives an empty string where the list of values is
    // too short. A name added without its value would thus be written as empty at every change.
    for (qsizetype i = 0; i < styleNames().size(); ++i)
        properties << qMakePair(styleNames()[i], values.value(i));
    Document->setStyleProperties(Element, properties);
}

void TFEditorHTMLStyleEdit::BSaveClick()
{
    // A picture of "none" is the same as none: the style keeps no word of it.
    if (Document && !Element.isNull() &&
        Document->styleProperty(Element, QStringLiteral("background-image"))
                .compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        Document->setStyleProperty(Element, QStringLiteral("background-image"), QString());
    // The other properties need no writing here, because Apply has already put each change into
    // the element.
    accept();
}
