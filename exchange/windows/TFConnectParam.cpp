/*
 * Holds one shop's connection texts and transfer options and lets the user edit, preset and save
 * them. The texts are live: an edit in a field goes straight into m_params.connection through
 * paramsFromFields, while the options stay in their widgets until BSaveClick collects them.
 * m_atShow keeps the texts as they stood at the last show or good save, and reject puts them back.
 * ALoadConnectParamsExecute has to fill the fields before the dialog is shown, because showEvent
 * copies the fields into the parameters and not the other way round.
 */
#include "exchange/windows/TFConnectParam.h"

#include "exchange/windows/TFSystemTalk.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/WindowRegistry.h"
#include "ui_TFConnectParam.h"

#include <QShowEvent>

TFConnectParam *FConnectParam = nullptr;

namespace {
// The start-up creates the dialog; the strip's action shows it modally.
[[maybe_unused]] const bool registered = WindowRegistry::add(QStringLiteral("AConnectParam"), []() {
    if (FConnectParam)
        ModalLayer::execDialog(FConnectParam);
});
} // namespace

TFConnectParam::TFConnectParam(ShopSettings *settings, QWidget *parent)
    : TFToolDialog(parent), ui(std::make_unique<Ui::TFConnectParam>()), m_params(settings)
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AConnectParam"));
    connect(ui->BSave, &QPushButton::clicked, this, &TFConnectParam::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &TFConnectParam::BCloseClick);
    connect(ui->BDialUp, &QPushButton::clicked, this, [this]() { applyPreset(ConnectParams::DialUp); });
    connect(ui->BDSL, &QPushButton::clicked, this, [this]() { applyPreset(ConnectParams::DSL); });
    connect(ui->BBroadBand, &QPushButton::clicked, this, [this]() { applyPreset(ConnectParams::BroadBand); });
    connect(ui->BT1, &QPushButton::clicked, this, [this]() { applyPreset(ConnectParams::T1); });
    // Every request reads the texts as typed, saved or not.
    for (QLineEdit *e : {ui->EURL, ui->ELogin, ui->EPassword, ui->EProxy, ui->EPort, ui->EPLogin, ui->EPPass})
        connect(e, &QLineEdit::textEdited, this, [this]() { paramsFromFields(); });
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFConnectParam::~TFConnectParam()
{
    // The pointer is cleared only when it names this object, so destroying another instance leaves
    // it alone.
    if (FConnectParam == this)
        FConnectParam = nullptr;
}

void TFConnectParam::fieldsFromParams()
{
    const ConnectionTexts &c = m_params.connection;
    // setText does not emit textEdited, so paramsFromFields cannot run halfway through and
    // overwrite the texts that c still refers to.
    ui->EURL->setText(c.url);
    ui->ELogin->setText(c.login);
    ui->EPassword->setText(c.password);
    ui->EProxy->setText(c.proxy);
    ui->EPort->setText(c.port);
    ui->EPLogin->setText(c.proxyLogin);
    ui->EPPass->setText(c.proxyPassword);
    // Without a secret service nothing could keep the passwords: the box says so and stays off.
    const bool canSave = m_params.secretsAvailable();
    ui->CBPassSave->setEnabled(canSave);
    ui->CBPassSave->setChecked(m_params.passSave && canSave);
    ui->CBPassSave->setToolTip(canSave ? QString() : LangText(LangMessages, QStringLiteral("NoSecretService")));
}

void TFConnectParam::paramsFromFields()
{
    ConnectionTexts &c = m_params.connection;
    c.url = ui->EURL->text();
    c.login = ui->ELogin->text();
    c.password = ui->EPassword->text();
    c.proxy = ui->EProxy->text();
    c.port = ui->EPort->text();
    c.proxyLogin = ui->EPLogin->text();
    c.proxyPassword = ui->EPPass->text();
}

void TFConnectParam::ALoadConnectParamsExecute()
{
    m_params.loadConnection();
    fieldsFromParams();
}

void TFConnectParam::showEvent(QShowEvent *event)
{
    TFToolDialog::showEvent(event);
    // The fields are read back first, so that the copy in m_atShow matches what the user sees when
    // the dialog opens.
    paramsFromFields();
    m_atShow = m_params.connection;
    ui->PCConnect->setCurrentWidget(ui->TSConnect);
    m_params.loadOptions();
    const TransferOptions &o = m_params.options;
    ui->EMaxGetInstr->setValue(o.maxGetInstr);
    ui->EMaxPostInstr->setValue(o.maxPostInstr);
    ui->EMaxFileSize->setValue(o.maxFileSize);
    ui->EBufferSize->setValue(o.bufferSize);
    ui->CBFileReSend->setChecked(o.fileReSend);
    ui->EPassword->setFocus();
}

void TFConnectParam::applyPreset(ConnectParams::Preset preset)
{
    const TransferOptions o = ConnectParams::presetOptions(preset);
    ui->EMaxGetInstr->setValue(o.maxGetInstr);
    ui->EMaxPostInstr->setValue(o.maxPostInstr);
    ui->EMaxFileSize->setValue(o.maxFileSize);
    ui->EBufferSize->setValue(o.bufferSize);
}

void TFConnectParam::BSaveClick()
{
    // The completed address is put into the field before paramsFromFields runs, since setText
    // alone would not carry it into the parameters.
    ui->EURL->setText(ConnectParams::withScheme(ui->EURL->text()));
    paramsFromFields();
    // A disabled box is off because no secret service is there, not by the user's choice, so the
    // stored passSave is left as it was.
    if (ui->CBPassSave->isEnabled())
        m_params.passSave = ui->CBPassSave->isChecked();
    m_params.options.maxGetInstr = ui->EMaxGetInstr->value();
    m_params.options.maxPostInstr = ui->EMaxPostInstr->value();
    m_params.options.maxFileSize = ui->EMaxFileSize->value();
    m_params.options.bufferSize = ui->EBufferSize->value();
    m_params.options.fileReSend = ui->CBFileReSend->isChecked();
    m_saveError.clear();
    // After a failed save the dialog stays open and m_atShow still holds the earlier texts, so
    // closing it then goes back to those.
    if (!m_params.save(&m_saveError)) {
        ModalLayer::messageBox(this, m_saveError, windowTitle(), ModalLayer::MbIconError);
        return;
    }
    // The saved texts become the ones a later reject returns to.
    m_atShow = m_params.connection;
    accept();
    if (FSystemTalk && FSystemTalk->isVisible())
        FSystemTalk->AUpdateUserTablesExecute();
}

void TFConnectParam::BCloseClick()
{
    reject();
}

void TFConnectParam::reject()
{
    // Typed texts are already in use by requests, so leaving without saving has to undo them in
    // the parameters as well as in the fields. The options need no undoing here, as showEvent
    // loads them again.
    m_params.connection = m_atShow;
    fieldsFromParams();
    TFToolDialog::reject();
}
