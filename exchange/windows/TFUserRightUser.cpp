/*
 * Edits one user in place on the row that the caller's data source stands on. The constructor
 * builds the lookup lists, setDataSource binds the edits and boxes to the row's fields, and each
 * showing reopens the lists and sets the boxes from the row; hiding closes the lists again. The
 * bound controls share the data source directly, while the password takes a separate path: it is
 * read from its unbound edit on OK, turned into a digest and written to PASS_CODE before the
 * dialog accepts.
 */
#include "exchange/windows/TFUserRightUser.h"

#include "exchange/TFServerGo.h"
#include "exchange/UserRights.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DataSource.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "ui_TFUserRightUser.h"

#include <QHideEvent>
#include <QShowEvent>

TFUserRightUser *FUserRightUser = nullptr;

TFUserRightUser::TFUserRightUser(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFUserRightUser>())
{
    ui->setupUi(this);
    m_lookups = {{ui->DBLBGroup, "GROUP_ID"}, {ui->DBLBAddGroup, "ADD_GROUP_ID"}, {ui->DBLBProvider, "IS_PROVIDER_ID"}};
    FDSGroup = NewDataSet(this, "FDSGroup", {.select = "SELECT ID, NAME, POS FROM USER_GROUP ORDER BY POS, ID"});
    FDSProvider =
        NewDataSet(this, "FDSProvider", {.select = "SELECT ID, NAME, POS FROM CUT_PROVIDER ORDER BY POS, ID"});
    const std::pair<DBLookupComboBox *, FbDataSet *> lists[] = {
        {ui->DBLBGroup, FDSGroup}, {ui->DBLBAddGroup, FDSGroup}, {ui->DBLBProvider, FDSProvider}};
    // Both group boxes draw on the one FDSGroup, so a single open in showEvent serves them both.
    for (const auto &[combo, list] : lists) {
        combo->setListSource(NewDataSource(this, combo == ui->DBLBProvider ? "DSProvider" : "DSGroup", list));
        combo->setKeyField(QStringLiteral("ID"));
        combo->setListField(QStringLiteral("NAME"));
    }
    // Additional group and provider are optional and may be left empty; the main group gets no
    // such entry.
    ui->DBLBAddGroup->setEmptyEntry(true);
    ui->DBLBProvider->setEmptyEntry(true);
    connect(ui->DBCBPassShow, &QCheckBox::toggled, this, &TFUserRightUser::DBCBPassShowClick);
    connect(ui->BOk, &QPushButton::clicked, this, &TFUserRightUser::BOkClick);
    connect(ui->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFUserRightUser::~TFUserRightUser()
{
    // Cleared only when it points at this instance, so that destroying another dialog leaves the
    // pointer intact.
    if (FUserRightUser == this)
        FUserRightUser = nullptr;
}

void TFUserRightUser::setDataSource(DataSource *users)
{
    m_users = users;
    const std::pair<DBEdit *, const char *> edits[] = {{ui->DBEID, "ID"},
                                                       {ui->DBELogin, "LOGIN"},
                                                       {ui->DBEName, "NAME"},
                                                       {ui->DBEPhone, "PHONE"},
                                                       {ui->DBEEmail, "EMAIL"}};
    for (const auto &[edit, field] : edits) {
        edit->setDataSource(users);
        edit->setDataField(QLatin1String(field));
    }
    for (const auto &[combo, field] : m_lookups) {
        combo->setDataSource(users);
        combo->setDataField(QLatin1String(field));
    }
}

void TFUserRightUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window;
    // returning here keeps a half-typed password.
    if (event->spontaneous())
        return;
    ui->DBCBPassShow->setChecked(false);
    // Set besides the check box because toggled fires only on a change: with the box already clear
    // the slot would not run.
    ui->DBEPass->setEchoMode(QLineEdit::Password);
    ui->DBEPass->clear();
    FDSGroup->open();
    FDSProvider->open();
    FbDataSet *users = m_users ? m_users->dataSet() : nullptr;
    // The lists are read anew, and each box shows its row's choice among them.
    for (const auto &[combo, field] : m_lookups) {
        combo->refill();
        if (users)
            combo->setKeyValue(users->value(QLatin1String(field)));
    }
    // Decided anew at every show, since the same dialog serves different rows: after the admin
    // user's row the next user must get the box back.
    ui->DBLBGroup->setEnabled(!users || users->value(QStringLiteral("ID")).toLongLong() != UserRights::AdminUser);
    ui->DBELogin->setFocus();
}

void TFUserRightUser::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Minimizing also hides the window spontaneously, and the lists must stay open then.
    if (event->spontaneous())
        return;
    if (MainServices *main = MainServices::instance())
        main->CloseFormDataSets(this);
    else
        for (FbDataSet *d : {FDSGroup, FDSProvider})
            d->close();
}

void TFUserRightUser::DBCBPassShowClick()
{
    ui->DBEPass->setEchoMode(ui->DBCBPassShow->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TFUserRightUser::BOkClick()
{
    FbDataSet *users = m_users ? m_users->dataSet() : nullptr;
    const QString password = ui->DBEPass->text();
    if (users && !password.isEmpty()) {
        const QByteArray codePage = FConnectParam ? FConnectParam->params().codePage.toLatin1() : QByteArray();
        QString digest;
        QString bad;
        // A password that cannot be digested keeps the dialog open, with nothing written to the
        // row yet.
        if (!UserRights::passCode(password, codePage, &digest, &bad)) {
            LangMessage(LangMessages, QStringLiteral("PassCodePage"), {bad}, windowTitle(), 48, this);
            ui->DBEPass->setFocus();
            return;
        }
        // The row has to be in edit state before the field is set; if either step fails, neither
        // setNextPassword nor accept is reached.
        if (!m_users->startEdit() || !users->setValue(QStringLiteral("PASS_CODE"), digest))
            return;
        // A new password of the user's own: the send goes on with it once the server has taken it.
        if (FServerGo && FServerGo->ServerUserId > 0 && users->asInt(QStringLiteral("ID")) == FServerGo->ServerUserId)
            FServerGo->setNextPassword(password);
    }
    accept();
}
