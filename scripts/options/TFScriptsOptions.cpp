/*
 * Moves script options between the shop settings and the dialog's controls, and keeps lexer and
 * key map edits in memory until Save. execute() fills the controls, runs the dialog modally and
 * then calls ReloadEditorFiles(), whichever way the dialog closed. Lexer and style edits go
 * straight into the shared SyntaxManager of DMMain, while key map edits stay in m_keyMap. Both are
 * replaced from disk at the end, so an edit survives only if BSaveClick() wrote its file before
 * accept(). The settings and DMMain may each be absent, and the code that uses them checks for
 * null.
 */
#include "scripts/options/TFScriptsOptions.h"

#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxManager.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/editor/ScriptArchive.h"
#include "scripts/options/ScriptOptions.h"
#include "scripts/options/TFKeyMapEdit.h"
#include "scripts/options/TFLexerEdit.h"
#include "shell/EditorFiles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "ui_TFScriptsOptions.h"

#include <QFile>
#include <QFileDialog>

TFScriptsOptions *FScriptsOptions = nullptr;

namespace {

// Null while there is no MainServices instance; execute() then shows default options, and
// BSaveClick() skips writing them.
ShopSettings *settings()
{
    MainServices *main = MainServices::instance();
    return main ? &main->settings() : nullptr;
}

} // namespace

void ReloadEditorFiles()
{
    if (!DMMain)
        return;
    DMMain->SyntaxManagerFile = EditorFiles::lexiconToRead();
    DMMain->SyntaxManager->load(DMMain->SyntaxManagerFile);
    QString keyMap;
    LoadStringFromFile(EditorFiles::keyMapToRead(), keyMap);
    DMMain->SyntKeyMappingText = keyMap;
}

TFScriptsOptions::TFScriptsOptions(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFScriptsOptions>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The position in this list is what gets stored: shownOptions() saves the index as a number,
    // so tmSpaces is kept as "2". Reordering the items would change the meaning of settings
    // already saved.
    ui->DBCBEditorTabMode->addItems({QStringLiteral("tmDialog"), QStringLiteral("tmSmartTab"),
                                     QStringLiteral("tmSpaces"), QStringLiteral("tmTabChar")});
    connect(ui->BSave, &QPushButton::clicked, this, &TFScriptsOptions::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BReset, &QPushButton::clicked, this, &TFScriptsOptions::BResetClick);
    connect(ui->BLexerEdit, &QPushButton::clicked, this, &TFScriptsOptions::BLexerEditClick);
    connect(ui->BStyleEdit, &QPushButton::clicked, this, &TFScriptsOptions::BStyleEditClick);
    connect(ui->BMapKeyEdit, &QPushButton::clicked, this, &TFScriptsOptions::BMapKeyEditClick);
    connect(ui->BEncodePath, &QToolButton::clicked, this, &TFScriptsOptions::BEncodePathClick);
    connect(ui->DBCBEncodePassShow, &QCheckBox::toggled, this, &TFScriptsOptions::maskPass);
    // A hidden pass phrase shows as stars.
    ui->DBEEncodePass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Has to follow setupUi(), because it is given the dialog with its controls. The later
    // messages of this class are looked up in LangMessages.
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFScriptsOptions::~TFScriptsOptions()
{
    // Only the instance the global points to clears it, so destroying another one leaves the
    // pointer alone.
    if (FScriptsOptions == this)
        FScriptsOptions = nullptr;
}

QString TFScriptsOptions::shopFolder() const
{
    MainServices *main = MainServices::instance();
    return main ? main->shopFolder() : QString();
}

int TFScriptsOptions::execute()
{
    ui->PCOptions->setCurrentIndex(0);
    ShopSettings *s = settings();
    const ScriptOptions options = s ? ScriptOptions::read(*s) : ScriptOptions();
    // The default phrase comes first and is replaced only when the secret service is available and
    // holds one for this shop folder.
    QString phrase = s ? ScriptOptions::defaultPassPhrase(*s) : QString();
    const bool secrets = ScriptOptions::secretsAvailable();
    if (secrets) {
        if (const auto stored = ScriptOptions::storedPassPhrase(shopFolder()))
            phrase = *stored;
    }
    // The label appears only without a secret service, to tell the user that a phrase typed here
    // will not be stored.
    ui->LEncodeSecret->setText(secrets ? QString() : LangText(LangMessages, QStringLiteral("NoSecretService")));
    ui->LEncodeSecret->setVisible(!secrets);
    showOptions(options, phrase);
    // The dialog object is kept between runs, so m_keyMap is refilled each time; otherwise key
    // edits dropped by an earlier Close would show up again.
    m_keyMap.setText(DMMain ? DMMain->SyntKeyMappingText : QString());
    fillLexers();
    const int result = ModalLayer::execDialog(this);
    // However it closed: whatever the lexer, style and key editors changed without a Save goes.
    ReloadEditorFiles();
    return result;
}

void TFScriptsOptions::showOptions(const ScriptOptions &o, const QString &passPhrase)
{
    ui->DBCBAutoIndentMode->setChecked(o.autoIndent);
    ui->DBCBAutoUnicode->setChecked(o.autoUnicode);
    ui->DBEEditorBlockIndent->setText(o.blockIndent);
    ui->DBEEditorTabStops->setText(o.tabList);
    ui->DBCBEditorTabMode->setCurrentIndex(ScriptOptions::tabModeOf(o.tabMode));
    ui->DBEEncodePath->setText(o.encodePath);
    ui->DBEEncodeOption->setText(o.encodeOption);
    ui->DBEEncodeLockKey->setText(o.encodeLockKey);
    ui->DBCBEncodeWarn->setChecked(o.encodeWarn);
    ui->DBCBEncodePassShow->setChecked(o.encodePassShow);
    ui->DBEEncodePass->setText(passPhrase);
    // setChecked() emits toggled only when the state changes. If the box already had the wanted
    // state, the connected slot would not run, so the echo mode is set here explicitly.
    maskPass();
}

ScriptOptions TFScriptsOptions::shownOptions() const
{
    ScriptOptions o;
    o.autoIndent = ui->DBCBAutoIndentMode->isChecked();
    o.autoUnicode = ui->DBCBAutoUnicode->isChecked();
    o.blockIndent = ui->DBEEditorBlockIndent->text();
    o.tabList = ui->DBEEditorTabStops->text();
    // A combo box with nothing selected reports -1; qMax turns that into 0, the first mode, so a
    // negative mode is never stored.
    o.tabMode = QString::number(qMax(0, ui->DBCBEditorTabMode->currentIndex()));
    o.encodePath = ui->DBEEncodePath->text();
    o.encodeOption = ui->DBEEncodeOption->text();
    o.encodeLockKey = ui->DBEEncodeLockKey->text();
    o.encodeWarn = ui->DBCBEncodeWarn->isChecked();
    o.encodePassShow = ui->DBCBEncodePassShow->isChecked();
    return o;
}

void TFScriptsOptions::maskPass()
{
    ui->DBEEncodePass->setEchoMode(ui->DBCBEncodePassShow->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TFScriptsOptions::fillLexers()
{
    // Runs on opening and again after a reset, so the old names must go first or they would be
    // listed twice. With no lexers the index is -1 and the current text is empty.
    ui->DBCBLexers->clear();
    if (DMMain)
        ui->DBCBLexers->addItems(DMMain->SyntaxManager->names());
    ui->DBCBLexers->setCurrentIndex(ui->DBCBLexers->count() > 0 ? 0 : -1);
}

// Puts the shipped values into the controls, the shared lexers and m_keyMap without writing any of
// them. Save makes them permanent; closing without it brings back the saved files. The pass phrase
// returns to its default rule as well.
void TFScriptsOptions::BResetClick()
{
    ShopSettings *s = settings();
    showOptions(ScriptOptions::shipped(), s ? ScriptOptions::defaultPassPhrase(*s) : QString());
    if (DMMain)
        DMMain->SyntaxManager->load(EditorFiles::shippedLexicon());
    QString keyMap;
    LoadStringFromFile(EditorFiles::shippedKeyMap(), keyMap);
    m_keyMap.setText(keyMap);
    // The shipped lexicon may hold other lexers than the one it replaced, so the list is built
    // again from the manager.
    fillLexers();
}

void TFScriptsOptions::BLexerEditClick()
{
    if (!DMMain)
        return;
    // The lexer is looked up by name at each click and the pointer is not kept, since a reset or
    // reload loads the manager anew. On OK the edit lands in this shared lexer.
    if (SyntaxLexer *lexer = DMMain->SyntaxManager->find(ui->DBCBLexers->currentText()))
        TFLexerEdit::edit(this, lexer, TFLexerEdit::Templates);
}

void TFScriptsOptions::BStyleEditClick()
{
    if (!DMMain)
        return;
    if (SyntaxLexer *lexer = DMMain->SyntaxManager->find(ui->DBCBLexers->currentText()))
        TFLexerEdit::edit(this, lexer, TFLexerEdit::Styles);
}

void TFScriptsOptions::BMapKeyEditClick()
{
    // Works on the dialog's own key map. DMMain->SyntKeyMappingText changes only when Save has
    // written the file and ReloadEditorFiles() has read it back.
    TFKeyMapEdit::edit(this, &m_keyMap);
}

void TFScriptsOptions::BEncodePathClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ODEncodePath"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("*.exe *.com"), QStringLiteral("* (*)")});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled or empty choice leaves the path already typed in place.
    if (ModalLayer::execDialog(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ui->DBEEncodePath->setText(dialog.selectedFiles().first());
}

// Checks the pass phrase before anything is written, then saves the options, the key map and
// lexicon files, the phrase and the UNICODE_ON flags in that order. A refused phrase or failed
// options write returns early and keeps the dialog open.
void TFScriptsOptions::BSaveClick()
{
    ShopSettings *s = settings();
    const QString phrase = ui->DBEEncodePass->text();
    QByteArray bytes;
    // The limit counts bytes in the wire code page, not characters. A phrase that passBytes()
    // cannot convert is refused with the same message.
    if (!ScriptArchive::passBytes(phrase, ScriptOptions::wireCodePage(), &bytes) || bytes.size() > ScriptArchive::kMaxPassBytes) {
        // The phrase field may be on the page that is not showing, so its page is brought forward
        // before it gets the focus.
        ui->PCOptions->setCurrentWidget(ui->TSEncode);
        ui->DBEEncodePass->setFocus();
        LangMessage(LangMessages, QStringLiteral("PassTooLong"), {ScriptArchive::kMaxPassBytes}, windowTitle(), 48,
                    this);
        return;
    }
    const ScriptOptions options = shownOptions();
    if (s) {
        try {
            // write() reports failure by throwing. Returning from the handler means no file,
            // phrase or SCRIPTS row has been touched yet.
            options.write(*s);
        } catch (const std::exception &e) {
            LangMessage(LangMessages, QStringLiteral("OptionsNotSaved"), {QString::fromLocal8Bit(e.what())},
                        windowTitle(), 16, this);
            return;
        }
    }
    // Only the lexicon's save fills this text. If it is still empty when the message is built, the
    // key map's file name is shown instead.
    QString error;
    if (!SaveStringToFile(EditorFiles::customKeyMap(), m_keyMap.text()) ||
        (DMMain && !DMMain->SyntaxManager->save(EditorFiles::customLexicon(), &error)))
        LangMessage(LangMessages, QStringLiteral("OptionsNotSaved"), {error.isEmpty() ? EditorFiles::customKeyMap() : error},
                    windowTitle(), 16, this);
    // Without a secret service nothing is stored: the default rule goes on applying.
    if (ScriptOptions::secretsAvailable() && !ScriptOptions::storePassPhrase(shopFolder(), phrase, &error))
        LangMessage(LangMessages, QStringLiteral("OptionsNotSaved"), {error}, windowTitle(), 16, this);
    if (DMMain) {
        // There is no WHERE clause, so existing scripts take the new flag too: 1 when the box is
        // ticked, 0 when it is not.
        DMMain->QAutoCommit->setSql(QStringLiteral("UPDATE SCRIPTS SET UNICODE_ON = :UNICODE_ON"));
        DMMain->QAutoCommit->setParam(QStringLiteral("UNICODE_ON"), options.autoUnicode ? 1 : 0);
        DMMain->QAutoCommit->exec();
    }
    // Emitted before accept(), so directly connected slots run while the dialog is still open and
    // before execute() reads the files again.
    emit saved();
    accept();
}
