/*
 * Edits one picture profile held as XML text: showing the dialog turns the text into settings and
 * puts them into the controls, and OK builds new text from the controls. The caller sets the text
 * before showing and reads it back after acceptance, so cancelling leaves it as it was. Loading
 * and saving both start from the same defaults, which fill in whatever the text or the controls do
 * not give.
 */
#include "catalogue/keys/TFKeyValueProfile.h"

#include "content/picture/PictureFormatXml.h"
#include "content/picture/PictureSettings.h"
#include "content/colour/TFColorPicker.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/HtmlColor.h"
#include "shell/GridRoutines.h"
#include "shell/MainServices.h"
#include "shell/WindowLooks.h"
#include "ui_TFKeyValueProfile.h"

#include <QShowEvent>

TFKeyValueProfile *FKeyValueProfile = nullptr;

namespace {

// The mask list of the key set editor's own tables (its checked-out keys and their files).
constexpr int CheckedOutMasks = 3;

} // namespace

TFKeyValueProfile::TFKeyValueProfile(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFKeyValueProfile>())
{
    ui->setupUi(this);
    connect(ui->TBAlpha, &QSlider::valueChanged, this, &TFKeyValueProfile::TBAlphaChange);
    connect(ui->TBSharpen, &QSlider::valueChanged, this, &TFKeyValueProfile::TBSharpenChange);
    connect(ui->BImgBack, &QToolButton::clicked, this, [this]() { PickEditColor(ui->CBImgBack); });
    // textEdited comes only from the user's typing; a colour set by code goes through
    // SetColorEditText in putSettings instead.
    connect(ui->CBImgBack, &QLineEdit::textEdited, this, [this]() { PaintColorEdit(ui->CBImgBack); });
    setUpDialog(true, false);
}

TFKeyValueProfile::~TFKeyValueProfile()
{
    // Clears the global only when it points to this dialog, so destroying another instance leaves
    // it alone.
    if (FKeyValueProfile == this)
        FKeyValueProfile = nullptr;
}

PictureSettings TFKeyValueProfile::defaults()
{
    PictureSettings s;
    s.finalWidth = 100;
    s.finalHeight = 100;
    s.smart = true;
    s.canvasColor = 0xFFFFFF;
    s.border = 0;
    s.jpegQuality = 80;
    s.maskPos = 0;
    s.maskAlpha = 0;
    s.sharpen = 1;
    s.kindKey = QStringLiteral("kDefault");
    return s;
}

void TFKeyValueProfile::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising; loading
    // again then would overwrite what the user has changed.
    if (!event->spontaneous())
        FormShow();
}

void TFKeyValueProfile::FormShow()
{
    // Filled first, as both the default mask and the lookup in putSettings read the combo's key
    // items.
    FillKeyValueCombo(CheckedOutMasks, ui->DBCBFilesMask, QString());
    PictureSettings s = defaults();
    // The first mask unless the profile names one; what the text holds up to a fault is kept.
    s.maskFile = ui->DBCBFilesMask->count() > 0 ? ui->DBCBFilesMask->keyItems().value(0) : QString();
    LoadProfileXML(m_text, s);
    putSettings(s);
    ui->DBEImgFinalW->setFocus();
    ui->DBEImgFinalW->selectAll();
}

void TFKeyValueProfile::putSettings(const PictureSettings &s)
{
    // A mask no entry stores leaves none chosen: no mask, as the site files window reads it.
    ui->DBCBFilesMask->setCurrentIndex(ui->DBCBFilesMask->keyItems().indexOf(s.maskFile));
    ui->DBCBMaskPos->setCurrentIndex(s.maskPos);
    ui->TBAlpha->setValue(s.maskAlpha);
    ui->TBSharpen->setValue(s.sharpen);
    ui->DBEImgFinalW->setValue(s.finalWidth);
    ui->DBEImgFinalH->setValue(s.finalHeight);
    ui->DBCBImgFinalSmart->setChecked(s.smart);
    // The mask keeps the low 24 bits: 0xFF00FF00 becomes 0x00FF00.
    SetColorEditText(ui->CBImgBack, ColorToHex(s.canvasColor & 0xFFFFFF, QStringLiteral("#")));
    ui->DBEImgBorder->setValue(s.border);
    ui->DBEImgCompress->setValue(s.jpegQuality);
    ui->DBEFileKindKey->setText(s.kindKey);
    // Called directly because a slider set to the value it already has emits no valueChanged,
    // which would leave its number box unfilled.
    TBAlphaChange();
    TBSharpenChange();
}

PictureSettings TFKeyValueProfile::settings() const
{
    PictureSettings s = defaults();
    s.maskFile = ui->DBCBFilesMask->value().toString();
    // With no position chosen the index is -1, stored as 0.
    s.maskPos = qMax(0, ui->DBCBMaskPos->currentIndex());
    s.maskAlpha = ui->TBAlpha->value();
    s.sharpen = ui->TBSharpen->value();
    s.finalWidth = ui->DBEImgFinalW->value();
    s.finalHeight = ui->DBEImgFinalH->value();
    s.smart = ui->DBCBImgFinalSmart->isChecked();
    s.canvasColor = HTMLColorToColor(ui->CBImgBack->text()) & 0xFFFFFF;
    s.border = ui->DBEImgBorder->value();
    s.jpegQuality = ui->DBEImgCompress->value();
    s.kindKey = ui->DBEFileKindKey->text();
    return s;
}

void TFKeyValueProfile::TBAlphaChange()
{
    ui->DBEAlpha->setText(QString::number(ui->TBAlpha->value()));
}

void TFKeyValueProfile::TBSharpenChange()
{
    ui->DBESharpen->setText(QString::number(ui->TBSharpen->value()));
}

void TFKeyValueProfile::BSaveClick()
{
    // A number typed and not yet taken by its box counts.
    for (QSpinBox *box : {ui->DBEImgFinalW, ui->DBEImgFinalH, ui->DBEImgBorder, ui->DBEImgCompress})
        box->interpretText();
    MainServices *main = MainServices::instance();
    // Built before accept(), as the caller reads the text once the dialog has closed. Without main
    // services the caption passed is empty.
    m_text = BuildProfileXML(settings(), main ? main->mainCaption() : QString());
    accept();
}
