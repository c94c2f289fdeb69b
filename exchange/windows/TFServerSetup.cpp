/*
 * Edits the settings of the shop's server and makes and restores zip backups of the shop. Showing
 * the window starts a short timer that loads the settings and fills the fields; if that fails, the
 * window closes. Commands to the server run between BeginTransfer and EndTransfer: runCommand
 * wraps a single one, while backup and restore keep one transfer open over several. Archive work
 * runs on the window's own thread between beginLocalWork and endLocalWork, where m_working blocks
 * closing and m_cancel carries the user's wish to stop. A restore unpacks first, sends next and
 * writes the local settings files last.
 */
#include "exchange/windows/TFServerSetup.h"

#include "exchange/ShopBackup.h"
#include "exchange/ShopRestore.h"
#include "exchange/TFServerGo.h"
#include "exchange/WireValues.h"
#include "platform/db/FbDatabase.h"
#include "platform/ui/ModalLayer.h"
#include "platform/zip/ZipFileReader.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopList.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/WindowRegistry.h"
#include "ui_TFServerSetup.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStandardPaths>

TFServerSetup *FServerSetup = nullptr;

namespace {

// Initialising this constant is what registers the window; its value is not read afterwards.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AServerSetup"), FServerSetup);

const QString kScript = QStringLiteral("sc_server.php");
const QString kShopDownload = QStringLiteral("SHOP_DOWNLOAD");
const QString kShopUpload = QStringLiteral("SHOP_UPLOAD");
const int kInfo = ModalLayer::MbOk | ModalLayer::MbIconInformation;
const int kError = ModalLayer::MbOk | ModalLayer::MbIconError;
const int kWarning = ModalLayer::MbOk | ModalLayer::MbIconWarning;
// How many skipped entries a box names one by one.
const int kListedEntries = 20;

// When saving, the file need not exist yet; when opening, it must. The default suffix completes a
// typed name, so backup becomes backup.zip. The parent owns the dialog and deletes it.
QFileDialog *zipDialog(QWidget *parent, const char *name, const QString &title, QFileDialog::AcceptMode mode)
{
    auto *d = new QFileDialog(parent);
    d->setObjectName(QLatin1String(name));
    d->setWindowTitle(title);
    d->setAcceptMode(mode);
    d->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setNameFilter(QStringLiteral("*.zip"));
    d->setDefaultSuffix(QStringLiteral("zip"));
    return d;
}

// The file a dialog was left with, or empty when it was cancelled.
QString chosenFile(QFileDialog *dialog)
{
    if (ModalLayer::execDialog(dialog) != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// Keeps a message box from growing with the archive: 23 names give 20 lines and then "... (+3)",
// while exactly 20 names are listed without a last line.
QString listed(const QStringList &names)
{
    QStringList lines = names.mid(0, kListedEntries);
    if (names.size() > kListedEntries)
        lines << QStringLiteral("... (+%1)").arg(names.size() - kListedEntries);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TFServerSetup::TFServerSetup(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFServerSetup>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AServerSetup"));
    ODFile = zipDialog(this, "ODFile", QStringLiteral("Archive to send"), QFileDialog::AcceptOpen);
    SDFile = zipDialog(this, "SDFile", QStringLiteral("Save file"), QFileDialog::AcceptSave);
    // Backups go to the user's documents until the user picks another folder, never where the program runs.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder that does not exist gives way to the home folder.
    for (QFileDialog *d : {ODFile, SDFile})
        d->setDirectory(QFileInfo(documents).isDir() ? documents : QDir::homePath());

    QFont bold = ui->LAdminHere->font();
    bold.setBold(true);
    ui->LAdminHere->setFont(bold);
    ui->LAdminHere->setStyleSheet(QStringLiteral("color: #800000;"));
    ui->LBackupWarning->setFont(bold);

    // The load is put off by 100 ms and runs from the event loop rather than inside showEvent,
    // which lets the window appear before the server is asked.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFServerSetup::TGetDataTimer);
    connect(ui->BSave, &QPushButton::clicked, this, &TFServerSetup::BSaveClick);
    connect(ui->BCancel, &QPushButton::clicked, this, &TFServerSetup::BCancelClick);
    connect(ui->BDBTest, &QPushButton::clicked, this, &TFServerSetup::BDBTestClick);
    connect(ui->BDBInstall, &QPushButton::clicked, this, &TFServerSetup::BDBInstallClick);
    connect(ui->BDBRepair, &QPushButton::clicked, this, &TFServerSetup::BDBRepairClick);
    connect(ui->BMineIP, &QPushButton::clicked, this, &TFServerSetup::BMineIPClick);
    connect(ui->BBackup, &QPushButton::clicked, this, &TFServerSetup::BBackupClick);
    connect(ui->BBackupAll, &QPushButton::clicked, this, &TFServerSetup::BBackupAllClick);
    connect(ui->BRestore, &QPushButton::clicked, this, &TFServerSetup::BRestoreClick);
    connect(ui->DBCBRestoreAgree, &QCheckBox::toggled, this, &TFServerSetup::DBCBRestoreAgreeClick);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFServerSetup::~TFServerSetup()
{
    // Another instance that has taken over the global keeps it.
    if (FServerSetup == this)
        FServerSetup = nullptr;
}

// Returns the button pressed, which the callers that ask a question compare with IdYes; the others
// ignore it.
int TFServerSetup::box(const QString &key, const QVariantList &args, int style)
{
    return LangMessage(LangMessages, key, args, windowTitle(), style, this);
}

// The main services come first, then the settings held by FServerGo; with neither the result is
// empty. Callers append file names straight to it, so the folder has to end with a separator.
QString TFServerSetup::shopFolder() const
{
    if (MainServices *main = MainServices::instance())
        return main->shopFolder();
    return FServerGo && FServerGo->shopSettings() ? FServerGo->shopSettings()->shopFolder() : QString();
}

// A folder missing from the shop list is called by its last directory, so shops/myshop gives
// myshop. The name goes into the proposed backup file name.
QString TFServerSetup::shopName() const
{
    bool found = false;
    const QString name = ShopList::nameOfFolder(ShopList::read(ProgramPaths::shopListFile()), shopFolder(), &found);
    return found ? name : QDir(shopFolder()).dirName();
}

void TFServerSetup::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // Restoring a minimised window neither loads the settings again nor overwrites what the user
    // has typed.
    if (event->spontaneous())
        return;
    ui->LAdminHere->hide();
    ui->PProgress->hide();
    ui->PCMain->setCurrentIndex(0);
    // The ticks are cleared at each opening, so a backup or restore starts from a fresh choice.
    for (QCheckBox *b : {ui->DBCBBackupDb, ui->DBCBBackupFiles, ui->DBCBBackupModules, ui->DBCBBackupIni})
        b->setChecked(false);
    ui->DBCBRestoreAgree->setChecked(false);
    // Set directly, because toggled fires only on a change: a box that was already clear would
    // send no signal to DBCBRestoreAgreeClick.
    ui->BRestore->setEnabled(false);
    TGetData.start();
}

bool TFServerSetup::FormCloseQuery()
{
    // A running transfer or archive step finishes first; Escape or a close asks the archive step to stop.
    if (m_working) {
        m_cancel = true;
        return false;
    }
    // A transfer begun by this window keeps it open, while one begun by another form does not.
    return !(FServerGo && FServerGo->transferRunning() && FServerGo->CallingForm() == this);
}

void TFServerSetup::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyPress(event))
        TFToolWindow::keyPressEvent(event);
}

// Returns true when the key was used here. Outside archive work Enter acts as Save and Escape as
// Cancel.
bool TFServerSetup::FormKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter in MDBCommand is a new line there and never comes here.
    if (!enter && key != Qt::Key_Escape)
        return false;
    if (MainServices *main = MainServices::instance())
        main->KeyPressHook(key);
    event->accept();
    // During archive work Enter has no effect and Escape asks the step to stop. The request stays
    // set once made, so a later Enter does not withdraw it.
    if (m_working)
        m_cancel = m_cancel || key == Qt::Key_Escape;
    else if (enter)
        ui->BSave->click();
    else
        ui->BCancel->click();
    return true;
}

// Needs a transfer already begun by the caller. The old parameters are cleared before fields runs,
// so nothing from the previous command is sent with this one; fields may be empty for a command
// without parameters.
bool TFServerSetup::serverCommand(const QString &command, const std::function<void()> &fields)
{
    FServerGo->SelectScript(kScript);
    FServerGo->ClearParams();
    if (fields)
        fields();
    return FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer);
}

// Returns false without sending anything when no transfer can begin. EndTransfer runs whether the
// command succeeded or not, so the next command can start.
bool TFServerSetup::runCommand(const QString &command, const std::function<void()> &fields)
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    const bool ok = serverCommand(command, fields);
    FServerGo->EndTransfer(this);
    return ok;
}

void TFServerSetup::TGetDataTimer()
{
    TGetData.stop();
    if (!runCommand(QStringLiteral("LOAD_SERVER_PARAMS"))) {
        // Without the server's values the fields would be blank or out of date, and saving them
        // would overwrite the real settings, so the window does not stay open.
        close();
        return;
    }
    QDomDocument &xml = FServerGo->XMLData;
    // An answer that is not XML, or has no root element, is treated like a failed load, but with a
    // message.
    if (!xml.setContent(FServerGo->AnswerText) || xml.documentElement().isNull()) {
        xml.clear();
        box(QStringLiteral("BadParams"), {}, kError);
        close();
        return;
    }
    fillParams(xml.documentElement());
    // XMLData belongs to FServerGo and is shared, so it is emptied after use. fillParams copies
    // the texts into the fields and keeps no element.
    xml.clear();
}

// A missing element reads as empty text, so its field is cleared and keeps no value from an
// earlier load.
void TFServerSetup::fillParams(const QDomElement &root)
{
    auto text = [&root](const char *name) { return root.firstChildElement(QLatin1String(name)).text(); };
    auto time = [&text](const char *name) {
        const QTime t = WireValues::parseTime(text(name));
        // A missing or unreadable time becomes the current time, because the time fields need a
        // valid value.
        return t.isValid() ? t : QTime::currentTime();
    };
    // Kept for BMineIPClick, which adds it to the address list.
    MyIP = text("MYIP");
    ui->EDBHost->setText(text("DB_HOST_NAME"));
    ui->EDBUser->setText(text("DB_USER_NAME"));
    ui->EDBPass->setText(text("DB_USER_PASS"));
    ui->EDBName->setText(text("DB_NAME"));
    ui->EDBNick->setText(text("DB_NICK"));
    ui->EDBCharset->setText(text("DB_CHARSET"));
    QString commands = text("DB_COMMAND");
    // The editor works with bare line feeds and addDatabaseFields turns them back: two commands
    // split by CR LF are shown with LF and sent with CR LF again.
    ui->MDBCommand->setPlainText(commands.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ui->ETimeZone->setText(text("SHOP_GMT"));
    ui->ELocalSet->setText(text("SHOP_LOCALE"));
    ui->EDebugCode->setText(text("DEBUG_CODE"));
    ui->ECharset->setText(text("SHOP_CHARSET"));
    ui->EIPList->setText(text("IP_LIST"));
    ui->ESecMaxClient->setText(text("SEC_MAX_CLIENT"));
    ui->ESecMaxDay->setText(text("SEC_MAX_DAY"));
    // A template the list lacks selects nothing but stays the combo's text, so a save keeps it.
    const QString startTemplate = text("TEMPLATE");
    ui->CBStartTmpl->clear();
    // Empty parts are skipped, so "a;;b;" gives the two entries a and b.
    ui->CBStartTmpl->addItems(text("TEMPLATE_LIST").split(QLatin1Char(';'), Qt::SkipEmptyParts));
    ui->CBStartTmpl->setCurrentIndex(ui->CBStartTmpl->findText(startTemplate));
    if (ui->CBStartTmpl->currentIndex() < 0)
        ui->CBStartTmpl->setEditText(startTemplate);
    ui->DBDTBegin->setTime(time("BACKUP_TIME_BEGIN"));
    ui->DBDTEnd->setTime(time("BACKUP_TIME_END"));
    // Only the exact text True ticks the box; a missing value or another spelling clears it.
    ui->DBCBUserLog->setChecked(text("USER_LOG") == QLatin1String("True"));
    ui->LAdminHere->setVisible(text("ADMIN_HERE") == QLatin1String("True"));
}

// Sends what the fields hold now, saved or not. Saving, testing, installing and repairing use it,
// and so do the database parts of backup and restore, so all of them address the database the user
// sees on the form.
void TFServerSetup::addDatabaseFields()
{
    FServerGo->AddParam(QStringLiteral("DB_HOST_NAME"), ui->EDBHost->text());
    FServerGo->AddParam(QStringLiteral("DB_USER_NAME"), ui->EDBUser->text());
    FServerGo->AddParam(QStringLiteral("DB_USER_PASS"), ui->EDBPass->text());
    FServerGo->AddParam(QStringLiteral("DB_NAME"), ui->EDBName->text());
    FServerGo->AddParam(QStringLiteral("DB_NICK"), ui->EDBNick->text());
    FServerGo->AddParam(QStringLiteral("DB_CHARSET"), ui->EDBCharset->text());
    FServerGo->AddParam(QStringLiteral("DB_COMMAND"),
                        ui->MDBCommand->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void TFServerSetup::BSaveClick()
{
    const bool saved = runCommand(QStringLiteral("SAVE_SERVER_PARAMS"), [this] {
        addDatabaseFields();
        FServerGo->AddParam(QStringLiteral("SHOP_GMT"), ui->ETimeZone->text());
        FServerGo->AddParam(QStringLiteral("SHOP_LOCALE"), ui->ELocalSet->text());
        FServerGo->AddParam(QStringLiteral("DEBUG_CODE"), ui->EDebugCode->text());
        FServerGo->AddParam(QStringLiteral("SHOP_CHARSET"), ui->ECharset->text());
        FServerGo->AddParam(QStringLiteral("IP_LIST"), ui->EIPList->text());
        FServerGo->AddParam(QStringLiteral("SEC_MAX_CLIENT"), ui->ESecMaxClient->text());
        FServerGo->AddParam(QStringLiteral("SEC_MAX_DAY"), ui->ESecMaxDay->text());
        // Takes the text and not the index, which is -1 for a template outside the list.
        FServerGo->AddParam(QStringLiteral("TEMPLATE"), ui->CBStartTmpl->currentText());
        FServerGo->AddParam(QStringLiteral("BACKUP_TIME_BEGIN"), WireValues::time(ui->DBDTBegin->time()));
        FServerGo->AddParam(QStringLiteral("BACKUP_TIME_END"), WireValues::time(ui->DBDTEnd->time()));
        FServerGo->AddParam(QStringLiteral("USER_LOG"), ShopSettings::boolText(ui->DBCBUserLog->isChecked()));
    });
    // After a failed save the window stays open with the entries, so the user can try again.
    if (saved)
        close();
}

void TFServerSetup::BCancelClick()
{
    close();
}

void TFServerSetup::BDBTestClick()
{
    // Tests the typed values without storing them, so a connection can be tried before it is
    // saved.
    if (runCommand(QStringLiteral("TEST_SERVER_PARAMS"), [this] { addDatabaseFields(); }))
        box(QStringLiteral("DBConnectOK"), {}, kInfo);
}

void TFServerSetup::BDBInstallClick()
{
    // Nothing is sent unless the user answers yes.
    if (box(QStringLiteral("WarningInstall"), {}, ModalLayer::MbDestructiveWarning) != ModalLayer::IdYes)
        return;
    if (runCommand(QStringLiteral("SERVER_INSTALL"), [this] { addDatabaseFields(); }))
        box(QStringLiteral("DBInstallOK"), {}, kInfo);
}

void TFServerSetup::BDBRepairClick()
{
    if (runCommand(QStringLiteral("SERVER_REPAIR"), [this] { addDatabaseFields(); }))
        box(QStringLiteral("DBRepairOK"), {}, kInfo);
}

void TFServerSetup::BMineIPClick()
{
    const QString list = ui->EIPList->text();
    // An empty list takes the address alone, which avoids a leading comma; otherwise it follows
    // the last entry after a comma.
    ui->EIPList->setText(list.isEmpty() ? MyIP : list + QLatin1Char(',') + MyIP);
}

void TFServerSetup::BBackupAllClick()
{
    // Only ticks the four parts; the backup itself starts with its own button.
    for (QCheckBox *b : {ui->DBCBBackupDb, ui->DBCBBackupFiles, ui->DBCBBackupModules, ui->DBCBBackupIni})
        b->setChecked(true);
}

// Each call needs its endLocalWork, since Qt stacks override cursors and the page stays disabled
// until then.
void TFServerSetup::beginLocalWork()
{
    // Both flags are set before processEvents at the end, which can already deliver an Escape or a
    // close. Clearing m_cancel keeps an earlier request from stopping this run.
    m_working = true;
    m_cancel = false;
    // The work lets events through while it runs; with the pages disabled, no button can start a
    // second task inside the first.
    ui->PCMain->setEnabled(false);
    ui->QPBProgress->setMaximum(100);
    ui->QPBProgress->setValue(1);
    ui->PProgress->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Paints the progress panel before the archive work takes over the thread.
    QCoreApplication::processEvents();
}

void TFServerSetup::endLocalWork()
{
    QApplication::restoreOverrideCursor();
    ui->PProgress->hide();
    ui->PCMain->setEnabled(true);
    m_working = false;
}

// Expects 0 to 100; the archive steps report a fraction, which their callbacks multiply by 100, so
// 0.424 arrives as 42.4 and shows as 42.
void TFServerSetup::ZipOverallProgress(double percent)
{
    ui->QPBProgress->setValue(qRound(percent));
    // Painted at once, because events are let through only at intervals and the bar would
    // otherwise lag behind.
    ui->QPBProgress->repaint();
    // The window keeps painting and hears Escape, some twenty times a second.
    if (!m_paintClock.isValid() || m_paintClock.elapsed() >= 50) {
        QCoreApplication::processEvents();
        // Restarted after the events are handled, so the time spent on them does not count towards
        // the next 50 ms.
        m_paintClock.start();
    }
}

// Runs inside the caller's open transfer and stops at the first part that fails. What had arrived
// by then stays in the shop folder, and the caller removes it.
bool TFServerSetup::downloadBackupParts(bool database, bool files, bool modules)
{
    const QString shop = shopFolder();
    if (database) {
        const bool ok = serverCommand(kShopDownload, [&] {
            FServerGo->AddParam(QStringLiteral("action"), QStringLiteral("database"));
            addDatabaseFields();
            // Only the dump is named for extraction from the answer.
            FServerGo->SetExtractFolder(shop, {ShopBackup::dumpName()});
        });
        if (!ok)
            return false;
        // A successful command does not prove that the dump is there, so the file itself is looked
        // for before the backup goes on.
        if (!QFileInfo(shop + ShopBackup::dumpName()).isFile()) {
            box(QStringLiteral("BackupNoDump"), {ShopBackup::dumpName()}, kError);
            return false;
        }
    }
    if (files) {
        // The rows of the shop's files tables only say which files to fetch: the local ones stay, so a set
        // kept checked out loses neither its new files waiting for upload nor its deletions.
        if (!FServerGo->GetTables(this, kShopDownload, QString(), TFServerGo::FilesOnly))
            return false;
        // Files left on the server would make an archive that looks whole and is not.
        if (FServerGo->fileAbortWanted()) {
            box(QStringLiteral("BackupFilesSkipped"), {}, kError);
            return false;
        }
    }
    if (modules) {
        const bool ok = serverCommand(kShopDownload, [&] {
            FServerGo->AddParam(QStringLiteral("action"), QStringLiteral("modules"));
            // The modules have a folder of their own below the shop folder, where every entry of
            // the answer is accepted.
            FServerGo->SetExtractFolder(shop + ShopBackup::modulesName() + QLatin1Char('/'), ExtractRule::everything());
        });
        if (!ok)
            return false;
    }
    return true;
}

void TFServerSetup::BBackupClick()
{
    SDFile->selectFile(ShopBackup::proposedFileName(shopName(), QDate::currentDate()));
    const QString target = chosenFile(SDFile);
    if (target.isEmpty())
        return;
    // The values are matched by position: database, files, modules, settings. They are read once,
    // so the download and the archive work from the same choice.
    const ShopBackup::Parts parts{ui->DBCBBackupDb->isChecked(), ui->DBCBBackupFiles->isChecked(),
                                  ui->DBCBBackupModules->isChecked(), ui->DBCBBackupIni->isChecked()};
    const QString shop = shopFolder();
    ui->GBBackupData->setEnabled(false);
    // Enables the group again on every way out, early returns included.
    const auto enable = qScopeGuard([this] { ui->GBBackupData->setEnabled(true); });
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    // What an earlier backup or restore left there must not go into this one.
    ShopBackup::removeTransient(shop);
    const bool downloaded = downloadBackupParts(parts.database, parts.files, parts.modules);
    // The transfer ends before the archive is written, as that step needs only local files.
    FServerGo->EndTransfer(this);
    if (!downloaded) {
        ShopBackup::removeTransient(shop);
        return;
    }
    beginLocalWork();
    QString error;
    bool cancelled = false;
    // The write asks for m_cancel while it runs. The flag can change meanwhile because
    // ZipOverallProgress lets events through, and with them Escape or a close.
    const bool written = ShopBackup::write(
        target, shop, ShopBackup::entries(shop, parts), [this](double done) { ZipOverallProgress(done * 100.0); },
        [this] { return m_cancel; }, &error, &cancelled);
    // The downloaded parts are removed whether the archive was written, cancelled or failed.
    ShopBackup::removeTransient(shop);
    endLocalWork();
    if (written) {
        // A later restore then opens in the folder that holds this backup.
        ODFile->setDirectory(QFileInfo(target).path());
        box(QStringLiteral("BackupOK"), {}, kInfo);
    } else if (cancelled)
        box(QStringLiteral("BackupCancelled"), {}, kInfo);
    else
        box(QStringLiteral("BackupFailed"), {error}, kError);
}

void TFServerSetup::DBCBRestoreAgreeClick()
{
    ui->BRestore->setEnabled(ui->DBCBRestoreAgree->isChecked());
}

bool TFServerSetup::uploadRestoreParts(bool files, bool modules, bool database)
{
    // The parts go one after another; when one fails after others went, the user learns which the server
    // now has from the archive.
    QStringList restored;
    const bool sent = sendRestoreParts(files, modules, database, restored);
    // With no part completed there is nothing to list, so this box is left out.
    if (!sent && !restored.isEmpty())
        box(QStringLiteral("RestorePartial"), {restored.join(QStringLiteral(", "))}, kWarning);
    return sent;
}

// The parts go in the order files, modules, database, and each is added to restored once it is
// sent. The database needs no entry: it is last, so its success means that nothing failed. If the
// dump fails after the modules went, the list names the modules.
bool TFServerSetup::sendRestoreParts(bool files, bool modules, bool database, QStringList &restored)
{
    const QString shop = shopFolder();
    if (files && !FServerGo->UploadFolderFiles(kShopUpload, TFServerGo::RepeatOnNoAnswer))
        return false;
    if (files)
        restored << ui->DBCBBackupFiles->text();
    // Each part goes as an archive of its own in the shop folder, removed once it is sent.
    auto send = [&](const QString &action, const QString &archive, bool packed, const QString &error) {
        if (!packed) {
            box(QStringLiteral("RestorePartFailed"), {error}, kError);
            return false;
        }
        const bool sent = serverCommand(kShopUpload, [&] {
            FServerGo->AddParam(QStringLiteral("action"), action);
            // The connection fields go with the dump alone; the modules are sent without them.
            if (action == QLatin1String("database"))
                addDatabaseFields();
            FServerGo->SetDataFile(archive);
        });
        // The temporary archive is deleted after a failed sending too.
        QFile::remove(archive);
        return sent;
    };
    QString error;
    if (modules) {
        const QString archive = shop + QStringLiteral("modules.zip");
        // The error text is passed by reference, so the lambda sees what packFolder wrote into it,
        // whatever order the arguments are evaluated in.
        if (!send(QStringLiteral("modules"), archive,
                  ShopBackup::packFolder(shop + ShopBackup::modulesName(), archive, &error), error))
            return false;
        restored << ui->DBCBBackupModules->text();
    }
    if (database) {
        const QString archive = shop + QStringLiteral("dump.zip");
        if (!send(QStringLiteral("database"), archive,
                  ShopBackup::packFile(shop + ShopBackup::dumpName(), archive, &error), error))
            return false;
    }
    return true;
}

void TFServerSetup::BRestoreClick()
{
    const QString path = chosenFile(ODFile);
    if (path.isEmpty())
        return;
    const QString shop = shopFolder();
    ZipFileReader archive;
    if (!archive.open(path)) {
        box(QStringLiteral("WrongArchive"), {archive.errorString()}, kError);
        return;
    }
    // Without an open database the plan is made with the name DATABASE.FDB.
    const QString database = DMMain && DMMain->FIBDatabase ? QFileInfo(DMMain->FIBDatabase->fileName()).fileName()
                                                           : QStringLiteral("DATABASE.FDB");
    const ShopRestore::Plan plan = ShopRestore::plan(archive.entries(), database);
    // The user is asked only when entries would be left out, and any answer but yes ends the
    // restore before a file is touched.
    if (!plan.skipped.isEmpty() && box(QStringLiteral("RestoreSkipped"), {listed(plan.skipped)},
                                       ModalLayer::MbDestructiveWarning) != ModalLayer::IdYes)
        return;
    if (plan.steps.isEmpty()) {
        box(QStringLiteral("RestoreNothing"), {}, kInfo);
        return;
    }
    // This workstation's settings files are written only once the server took the rest: a restore that the
    // server refuses leaves them as they were.
    const ShopRestore::Plan serverParts = ShopRestore::part(plan, false);
    const ShopRestore::Plan settings = ShopRestore::part(plan, true);
    // The dump and the modules sent are the archive's, never what an earlier run left.
    ShopBackup::removeTransient(shop);
    beginLocalWork();
    QString error;
    // Unpacking comes before any contact with the server, so an archive that cannot be extracted
    // changes nothing there.
    const bool extracted = ShopRestore::extract(
        archive, serverParts, shop, [this](double done) { ZipOverallProgress(done * 100.0); }, &error);
    endLocalWork();
    if (!extracted) {
        ShopBackup::removeTransient(shop);
        box(QStringLiteral("RestoreFailed"), {error}, kError);
        return;
    }
    // From here on each way out removes the unpacked dump and modules.
    if (!FServerGo || !FServerGo->BeginTransfer(this)) {
        ShopBackup::removeTransient(shop);
        return;
    }
    // The files part does not go through serverCommand, which selects the script for the other
    // parts, so it is selected here first.
    FServerGo->SelectScript(kScript);
    const bool sent = uploadRestoreParts(plan.files, plan.modules, plan.dump);
    ShopBackup::removeTransient(shop);
    FServerGo->EndTransfer(this);
    // The settings files have not been written at this point and stay as they were.
    if (!sent)
        return;
    // Reads from the archive that is still open. A failure here has its own message, because the
    // server has already taken its parts. An archive without settings skips this step and still
    // counts as restored.
    if (!settings.steps.isEmpty() && !ShopRestore::extract(archive, settings, shop, nullptr, &error)) {
        box(QStringLiteral("RestoreSettingsFailed"), {error}, kError);
        return;
    }
    box(QStringLiteral("RestoreOK"), {}, kInfo);
}
