/*
 * Takes a goods file through an import in two pages: one rule per file column is set up on the
 * first, and the computed rows are looked over and sent to the server on the second. Showing the
 * window starts a timer, which refreshes the related tables, fills the lists and builds the rules
 * with BImpReloadClick. BImpStartClick runs the rules over the file and BImpAcceptClick sends the
 * outcome. The steps hand data on through the tables DATA_IMP_RULES and DATA_IMP_FINAL, so edits
 * held in the rule grid or the key-value editor must be posted before the rules are read.
 * CurrentProfile, when set, is laid over fresh rules and is written back at the start of an
 * import.
 */
#include "exchange/windows/TFDataExchange.h"

#include "catalogue/TFProfileNameEdit.h"
#include "catalogue/TFTopicSelect.h"
#include "exchange/ConnectParams.h"
#include "exchange/GoodsImportSend.h"
#include "exchange/ImportMoney.h"
#include "exchange/ImportSource.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/os/IniFile.h"
#include "platform/os/StopRequest.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/WindowRegistry.h"
#include "ui_TFDataExchange.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QSet>
#include <QShowEvent>
#include <QTextBlock>

TFDataExchange *FDataExchange = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("ADataExchange"), FDataExchange);

// These strings serve as both the texts and the keys of the code type box, and applyProfile uses a
// position in this list as the box's index, so list and box must keep the same order. Apart from
// IMPORT, a chosen entry must also occur as the FIELD_NAME of a rule before an import can start.
const QStringList kCodeTypes = {QStringLiteral("STORE_ID"),  QStringLiteral("CODE_SHOP"), QStringLiteral("CODE_PROV"),
                                QStringLiteral("CODE_MADE"), QStringLiteral("NAME"),      QStringLiteral("IMPORT")};

// It ends without a WHERE or ORDER BY because the dataset appends one or the other: the order for
// the whole list, the ID for the refresh of a single row.
const QString kRulesSelect = QStringLiteral(
    "SELECT ID, FIRST_VALUE, FIELD_NAME, PARSE_RULE, FIXED_VALUE, NOT_UPDATE, KEY_VALUE, PREVIEW FROM DATA_IMP_RULES");

// A name that is not in the import's field list gives a negative index and counts as no money
// field.
bool isMoneyField(const QString &name)
{
    const int f = GoodsImportRun::fieldIndex(name);
    return f >= 0 && GoodsImportRun::fields().at(f).kind == ImportField::Money;
}

} // namespace

TFDataExchange::TFDataExchange(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFDataExchange>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ADataExchange"));
    // One of the two pages shows at a time; both shown at once would make the window as tall as both.
    ui->PImpFinal->hide();

    // The update leaves out ID, FIRST_VALUE and PREVIEW: they come from the file, and
    // BImpReloadClick writes them when it builds the rows.
    FDSImpFields = NewDataSet(
        this, "FDSImpFields",
        {.select = kRulesSelect + QStringLiteral(" ORDER BY ID"),
         .update = "UPDATE DATA_IMP_RULES SET FIELD_NAME = :FIELD_NAME, PARSE_RULE = :PARSE_RULE, "
                   "FIXED_VALUE = :FIXED_VALUE, NOT_UPDATE = :NOT_UPDATE, KEY_VALUE = :KEY_VALUE WHERE ID = :OLD_ID",
         .refresh = kRulesSelect + QStringLiteral(" WHERE ID = :ID"),
         .autoCommit = true});
    DSImpFields = NewDataSource(this, "DSImpFields", FDSImpFields);
    // The query takes its columns from GoodsImportRun::fields(), the same list setUpResultGrid
    // builds the grid from, so a field added there appears in both.
    QStringList finalColumns{QStringLiteral("ID"), QStringLiteral("WAS_UPDATE")};
    for (const ImportField &f : GoodsImportRun::fields())
        finalColumns << f.name;
    FDSImpFinal = NewDataSet(
        this, "FDSImpFinal",
        {.select =
             QStringLiteral("SELECT %1 FROM DATA_IMP_FINAL ORDER BY ID").arg(finalColumns.join(QStringLiteral(", ")))});
    DSImpFinal = NewDataSource(this, "DSImpFinal", FDSImpFinal);
    DSImpFinal->setAutoEdit(false);

    setUpRuleGrid();
    setUpResultGrid();
    ui->DBMImpPreview->setDataSource(DSImpFields);
    ui->DBMImpPreview->setDataField(QStringLiteral("PREVIEW"));
    ui->DBCBImpCodeType->setItems(kCodeTypes);
    ui->DBCBImpCodeType->setKeyItems(kCodeTypes);
    ui->TBImpKeyValueLoad->setDefaultAction(ui->AImpKeyValueLoad);
    ui->TBImpKeyValueReset->setDefaultAction(ui->AImpKeyValueReset);
    ui->TBImpKeyValueClear->setDefaultAction(ui->AImpKeyValueClear);
    ui->SPImp->setStretchFactor(0, 3);
    ui->SPImp->setStretchFactor(1, 2);
    ui->PBProgress->setTextVisible(false);

    // The short single shot lets showEvent return before the transfer begins. The timer's handler
    // may close the window, which is better not done from inside its own show event.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFDataExchange::TGetDataTimer);
    connect(ui->ARelativeRefresh, &QAction::triggered, this, &TFDataExchange::ARelativeRefreshExecute);
    connect(ui->Button1, &QPushButton::clicked, ui->ARelativeRefresh, &QAction::trigger);
    connect(ui->AImpInit, &QAction::triggered, this, &TFDataExchange::AImpInitExecute);
    connect(ui->BImpFileSelect, &QPushButton::clicked, this, &TFDataExchange::BImpFileSelectClick);
    connect(ui->BImpReload, &QPushButton::clicked, this, &TFDataExchange::BImpReloadClick);
    connect(ui->AImpKeyValueReset, &QAction::triggered, this, &TFDataExchange::AImpKeyValueResetExecute);
    connect(ui->AImpKeyValueClear, &QAction::triggered, this, &TFDataExchange::AImpKeyValueClearExecute);
    connect(ui->AImpKeyValueLoad, &QAction::triggered, this, &TFDataExchange::AImpKeyValueLoadExecute);
    connect(ui->DBCBImpProfile, &DBComboBox::valueChosen, this, &TFDataExchange::DBCBImpProfileChange);
    connect(ui->BImpNewProfile, &QPushButton::clicked, this, &TFDataExchange::BImpNewProfileClick);
    connect(ui->BImpRenameProfile, &QPushButton::clicked, this, &TFDataExchange::BImpRenameProfileClick);
    connect(ui->BImpDelProfile, &QPushButton::clicked, this, &TFDataExchange::BImpDelProfileClick);
    connect(ui->BImpTopicSelect, &QPushButton::clicked, this, &TFDataExchange::BImpTopicSelectClick);
    connect(ui->BImpStart, &QPushButton::clicked, this, &TFDataExchange::BImpStartClick);
    connect(ui->BImpCancel, &QPushButton::clicked, this, &TFDataExchange::BImpCancelClick);
    connect(ui->BImpAccept, &QPushButton::clicked, this, &TFDataExchange::BImpAcceptClick);

    // The key-value editor follows the rule rows.
    // Its lines are written into the rule row whenever the dataset's pending edits are, before it moves.
    connect(FDSImpFields, &FbDataSet::commitEditors, this, &TFDataExchange::storeKeyValue);
    connect(FDSImpFields, &FbDataSet::currentChanged, this, &TFDataExchange::showKeyValue);
    connect(FDSImpFields, &FbDataSet::opened, this, &TFDataExchange::showKeyValue);
    connect(ui->VLEImpOpt, &ValueListEditor::edited, this, [this] { m_keyValueEdited = true; });
    // Two signals are needed: moving to another row changes the preview text, while a new
    // FIELD_NAME, PARSE_RULE or FIXED_VALUE leaves that text as it is and is noticed through
    // afterPost.
    connect(ui->DBMImpPreview, &QPlainTextEdit::textChanged, this, &TFDataExchange::markDoubtfulPreview);
    connect(FDSImpFields, &FbDataSet::afterPost, this, &TFDataExchange::markDoubtfulPreview);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFDataExchange::~TFDataExchange()
{
    if (FDataExchange == this)
        FDataExchange = nullptr;
}

void TFDataExchange::setUpRuleGrid()
{
    DBGrid *grid = ui->DBImpFields;
    grid->setDataSource(DSImpFields);
    grid->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setReadOnly(true);
    grid->addColumn(QStringLiteral("FIRST_VALUE"), QStringLiteral("FIRST_VALUE"))->setReadOnly(true);
    DBGridColumn *field = grid->addColumn(QStringLiteral("FIELD_NAME"), QStringLiteral("FIELD_NAME"));
    field->setPickList(GoodsImportRun::fieldNames());
    DBGridColumn *notUpdate = grid->addColumn(QStringLiteral("NOT_UPDATE"), QStringLiteral("NOT_UPDATE"));
    notUpdate->setPickList({QStringLiteral("0"), QStringLiteral("1")});
    notUpdate->setKeyList({QStringLiteral("0"), QStringLiteral("1")});
    DBGridColumn *parse = grid->addColumn(QStringLiteral("PARSE_RULE"), QStringLiteral("PARSE_RULE"));
    parse->setPickList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    parse->setKeyList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    grid->addColumn(QStringLiteral("FIXED_VALUE"), QStringLiteral("FIXED_VALUE"));
    // The widths go by position: ID 60, FIRST_VALUE 150, FIELD_NAME 130, NOT_UPDATE 150 and
    // PARSE_RULE 160. FIXED_VALUE is the last column and takes the width that is left, so a column
    // put in between shifts these pairs.
    for (const auto &[at, width] : QList<QPair<int, int>>{{0, 60}, {1, 150}, {2, 130}, {3, 150}, {4, 160}})
        grid->setColumnWidth(grid->column(at), width);
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Both tests can hold for one row. A row with the field NONE and a parse rule of 1 gets both
    // styles, WasUpdate being applied second.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        if (p.value(QStringLiteral("FIELD_NAME")).toString() == QLatin1String("NONE"))
            ApplyRowStyle(p, QStringLiteral("NoVisible"));
        if (p.value(QStringLiteral("PARSE_RULE")).toInt() > 0)
            ApplyRowStyle(p, QStringLiteral("WasUpdate"));
    };
    // Leaving a cell posts the row at once, so the doubtful amounts are marked again without
    // waiting for a move to another row.
    connect(grid, &DBGrid::columnExit, FDSImpFields, &FbDataSet::post);
}

void TFDataExchange::setUpResultGrid()
{
    DBGrid *grid = ui->DBImpFinal;
    grid->setDataSource(DSImpFinal);
    grid->setReadOnly(true);
    grid->setSortLocal(true);
    grid->addColumn(QStringLiteral("ID"), QStringLiteral("ID"));
    grid->addColumn(QStringLiteral("WAS_UPDATE"), QStringLiteral("WAS_UPDATE"));
    for (const ImportField &f : GoodsImportRun::fields()) {
        DBGridColumn *c = grid->addColumn(f.name, f.name);
        // Two decimals are fixed and two more appear when needed: 12.5 shows as 12.50, while
        // 12.3456 shows in full.
        if (f.kind == ImportField::Money)
            c->setDisplayFormat(QStringLiteral(",0.00##"));
        // The length of a text field is used directly as a width, held between 100 and 240: a
        // length of 40 gives 100, 180 gives 180 and 1000 gives 240. Fields of other kinds get 100.
        grid->setColumnWidth(c, f.kind == ImportField::Text ? qBound(100, f.length, 240) : 100);
    }
    grid->onGetCellParams = [](DBGridCellParams &p) {
        // Mark 2 is the one listNewGoods later picks out as new goods; a row with a mark other
        // than 1 or 2 keeps its plain look.
        const int mark = p.value(QStringLiteral("WAS_UPDATE")).toInt();
        if (mark == 1)
            ApplyRowStyle(p, QStringLiteral("WasUpdate"));
        else if (mark == 2)
            ApplyRowStyle(p, QStringLiteral("NotUpdate"));
    };
}

// Without a log window, or without connection parameters in its engine, the code page falls back
// to windows-1251.
QString TFDataExchange::wireCodePage() const
{
    const ConnectParams *params = FLogView ? FLogView->engine()->connectParams() : nullptr;
    return params ? params->codePage : QStringLiteral("windows-1251");
}

QByteArray TFDataExchange::sourceCodePage() const
{
    return ui->DBCBImpCodePage->currentText().toLatin1();
}

void TFDataExchange::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. It must not wipe what the user has entered.
    if (event->spontaneous())
        return;
    ui->PProgress->hide();
    ui->PCMain->setCurrentIndex(0);
    ui->PCImpOpt->setCurrentIndex(0);
    ui->PImpFinal->hide();
    ui->PImpStart->show();
    ui->DBEImpFile->clear();
    ui->DBNEImpFromLine->setValue(1);
    // On the first show the list may still be empty, as fillProviders runs later from the timer;
    // -1 then means no choice.
    ui->DBCBImpProvider->setCurrentIndex(ui->DBCBImpProvider->count() > 0 ? 0 : -1);
    ui->DBCBImpCodeType->setCurrentIndex(0);
    ui->DBCBAddNewGoodsTo->setChecked(false);
    ui->DBETopicName->clear();
    TopicId = 0;
    // The list is built anew at each such show, since the connection's code page may have changed.
    // This also drops entries that applyProfile added for a profile.
    ui->DBCBImpCodePage->clear();
    ui->DBCBImpCodePage->addItems(ImportSource::codePages(wireCodePage()));
    const IniFile layout(LayoutStore::fileName());
    const int width = layout.readString(objectName(), QStringLiteral("GBImpFields.Width")).toInt();
    // The stored width goes to the rules and the rest to the other pane, which asks for at least
    // 200. With a splitter of 900, a stored 500 leaves 400, and a stored 800 still asks for 200.
    if (width > 0)
        ui->SPImp->setSizes({width, qMax(200, ui->SPImp->width() - width)});
    TGetData.start();
}

void TFDataExchange::TGetDataTimer()
{
    // When the related tables cannot be fetched the window closes before the lists and rules are
    // set up.
    if (!ARelativeRefreshExecute()) {
        close();
        return;
    }
    AImpInitExecute();
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
}

// EndTransfer must follow a successful BeginTransfer whether or not GetTables worked, so its
// result is kept until the transfer is closed. When BeginTransfer refuses, there is nothing to
// end.
bool TFDataExchange::ARelativeRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    const bool ok = FServerGo->GetTables(this, QStringLiteral("GET_DATA_EXCHANGE_RELATIVE"), QString(), 0);
    FServerGo->EndTransfer(this);
    return ok;
}

void TFDataExchange::fillProviders()
{
    DBComboBox *combo = ui->DBCBImpProvider;
    combo->clearLists();
    // The entry for any provider has the key 0 and goes in before the query, so index 0 is valid
    // even when the query fails or finds no rows.
    combo->addEntry(LangText(LangMessages, QStringLiteral("AnyProvider")), QStringLiteral("0"));
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID, NAME FROM CUT_PROVIDER ORDER BY POS"));
    if (q->exec()) {
        for (; !q->eof(); q->next())
            combo->addEntry(q->asString(QStringLiteral("NAME")), q->asString(QStringLiteral("ID")));
        q->close();
    }
    combo->setCurrentIndex(0);
}

void TFDataExchange::loadProfiles()
{
    DBComboBox *combo = ui->DBCBImpProfile;
    combo->clearLists();
    // The first entry is a prompt and no profile, which is why the profile handlers treat an index
    // of 0 or less as nothing chosen.
    combo->addEntry(LangText(LangMessages, QStringLiteral("SelectProfile")), QStringLiteral("nil"));
    const QString folder = MainServices::instance() ? MainServices::instance()->shopFolder() : QString();
    const QString path = folder + QStringLiteral("DataExchImport.xml");
    if (Profiles.load(path) == ImportProfiles::Unreadable) {
        const QString kept = Profiles.asideName().isEmpty() ? QStringLiteral("ProfilesUnreadableKept")
                                                            : QStringLiteral("ProfilesUnreadable");
        LangMessage(LangMessages, kept, {path, Profiles.loadError(), Profiles.asideName()}, windowTitle(), 48, this);
    }
    for (const QString &name : Profiles.names())
        combo->addEntry(name, name);
}

void TFDataExchange::AImpInitExecute()
{
    fillProviders();
    loadProfiles();
    // The element is a handle into the profile document, which loadProfiles has just read anew, so
    // an old handle must not be kept. With none set, the reload below leaves the new rules at
    // NONE.
    CurrentProfile = QDomElement();
    ui->DBCBImpProfile->setCurrentIndex(0);
    BImpReloadClick();
}

void TFDataExchange::BImpFileSelectClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ODImpFile"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.*"));
    if (!ui->DBEImpFile->text().isEmpty())
        dialog.selectFile(ui->DBEImpFile->text());
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ui->DBEImpFile->setText(dialog.selectedFiles().constFirst());
    BImpReloadClick();
}

void TFDataExchange::showProblem(const ImportProblem &problem)
{
    LangMessage(LangMessages, problem.key, problem.args, windowTitle(), 16, this);
}

// Replaces the rules in one transaction: the old rows go, one row per file header comes in with
// the field NONE, and the current profile's rules are laid over them. If a step fails, the
// rollback brings the former rules back. An empty path gives an empty preview and so an empty rule
// table.
void TFDataExchange::BImpReloadClick()
{
    // The editor's lines belong to the rules being replaced: they are stored before the rules go.
    FDSImpFields->close();
    const QString path = ui->DBEImpFile->text();
    ImportPreview preview;
    ImportProblem problem;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A problem found here does not stop the replacement: the rules are built from whatever
    // headers the preview holds, and the message follows at the end.
    if (!path.isEmpty())
        GoodsImportRun::readPreview(path, sourceCodePage(), ui->DBNEImpFromLine->value(), &preview, &problem);
    FbTransaction transaction(DMMain->FIBDatabase, FbTransaction::RepeatableRead);
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(&transaction);
    bool ok = transaction.start();
    q.setSql(QStringLiteral("DELETE FROM DATA_IMP_RULES"));
    ok = ok && q.exec();
    q.setSql(QStringLiteral(
        "INSERT INTO DATA_IMP_RULES (ID, FIRST_VALUE, PREVIEW, FIELD_NAME, FIXED_VALUE, "
        "KEY_VALUE, PARSE_RULE, NOT_UPDATE) VALUES (:ID, :FIRST_VALUE, :PREVIEW, 'NONE', '', '', 0, 0)"));
    // Column positions start at 0 and rule IDs at 1, so the third header becomes ID 3;
    // AImpKeyValueLoadExecute turns this back with ID - 1. A header without a preview gets an
    // empty one, since value(n) does not fail beyond the end.
    for (int n = 0; ok && n < preview.headers.size(); ++n) {
        q.setParam(QStringLiteral("ID"), n + 1);
        q.setParam(QStringLiteral("FIRST_VALUE"), preview.headers.at(n));
        q.setParam(QStringLiteral("PREVIEW"), preview.previews.value(n));
        ok = q.exec();
    }
    // Profile rules are matched by column number, not by header text. If a profile has rules 1 to
    // 8 and the file has five columns, the updates for 6 to 8 match no row.
    if (ok && !CurrentProfile.isNull() && !preview.headers.isEmpty()) {
        q.setSql(QStringLiteral(
            "UPDATE DATA_IMP_RULES SET FIELD_NAME = :FIELD_NAME, FIXED_VALUE = :FIXED_VALUE, "
            "KEY_VALUE = :KEY_VALUE, PARSE_RULE = :PARSE_RULE, NOT_UPDATE = :NOT_UPDATE WHERE ID = :ID"));
        for (const ImportRule &r : ImportProfiles::fieldsOf(CurrentProfile)) {
            q.setParam(QStringLiteral("FIELD_NAME"), r.fieldName);
            q.setParam(QStringLiteral("FIXED_VALUE"), r.fixedValue);
            q.setParam(QStringLiteral("KEY_VALUE"), r.keyValue);
            q.setParam(QStringLiteral("PARSE_RULE"), r.parseRule);
            q.setParam(QStringLiteral("NOT_UPDATE"), r.notUpdate);
            q.setParam(QStringLiteral("ID"), r.id);
            // The result is assigned inside the test so that a failure also reaches the choice
            // between commit and rollback below.
            if (!(ok = q.exec()))
                break;
        }
    }
    if (ok)
        transaction.commit();
    else
        transaction.rollback();
    // The dataset is opened after a rollback too, and then shows the former rules. Opening it also
    // fills the key-value editor through showKeyValue.
    FDSImpFields->open();
    QApplication::restoreOverrideCursor();
    // The message waits until the cursor is restored, so that its box does not open under the wait
    // cursor.
    if (problem.isError())
        showProblem(problem);
}

// Fills the editor from the KEY_VALUE text of the current rule, or empties it when there is no
// row. The edited mark is cleared last, as filling the editor may itself set it, and storeKeyValue
// would then write back lines the user did not touch.
void TFDataExchange::showKeyValue()
{
    const bool row = FDSImpFields->isActive() && FDSImpFields->currentRow() >= 0;
    const QString text = row ? FDSImpFields->asString(QStringLiteral("KEY_VALUE")) : QString();
    QStringList lines;
    for (const auto &[name, value] : GoodsImportRun::keyValueLines(text))
        lines << name + QLatin1Char('=') + value;
    ui->VLEImpOpt->setStrings(lines);
    m_keyValueEdited = false;
}

void TFDataExchange::storeKeyValue()
{
    if (!m_keyValueEdited || !FDSImpFields->isActive() || FDSImpFields->currentRow() < 0)
        return;
    // The mark is cleared before the row is written because posting can signal commitEditors,
    // which is connected to this same method; the nested call then returns at the first test.
    m_keyValueEdited = false;
    FDSImpFields->setValue(QStringLiteral("KEY_VALUE"), ui->VLEImpOpt->strings().join(QStringLiteral("\r\n")));
    FDSImpFields->post();
}

void TFDataExchange::AImpKeyValueResetExecute()
{
    // Reading the row again discards lines not yet stored, because showKeyValue also clears the
    // edited mark.
    showKeyValue();
}

void TFDataExchange::AImpKeyValueClearExecute()
{
    // An empty editor is cleared without a question.
    if (ui->VLEImpOpt->rows() > 0 && LangMessage(LangMessages, QStringLiteral("ClearKeyValue"), {}, windowTitle(),
                                                 ModalLayer::MbDestructiveWarning, this) != ModalLayer::IdYes)
        return;
    ui->VLEImpOpt->clearRows();
    // Marking the editor as edited makes storeKeyValue write the empty text. Until then
    // AImpKeyValueResetExecute can still bring the stored lines back.
    m_keyValueEdited = true;
}

// Each call needs a matching endProgress: override cursors are stacked, and the visible bar is
// what FormCloseQuery takes as a sign that a loop is running.
void TFDataExchange::beginProgress(int maximum)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The maximum is kept at 1 or more because a progress bar with the range 0 to 0 shows a moving
    // busy sign instead of a value.
    ui->PBProgress->setRange(0, qMax(1, maximum));
    ui->PBProgress->setValue(0);
    ui->PProgress->show();
    if (MainServices *main = MainServices::instance())
        main->setBusy(true);
}

void TFDataExchange::endProgress()
{
    if (MainServices *main = MainServices::instance())
        main->setBusy(false);
    ui->PProgress->hide();
    QApplication::restoreOverrideCursor();
}

// Collects the distinct values in the current rule's file column and lists each one in the editor
// with an empty value beside it for the user to fill in.
void TFDataExchange::AImpKeyValueLoadExecute()
{
    if (!FDSImpFields->isActive() || FDSImpFields->currentRow() < 0)
        return;
    if (ui->VLEImpOpt->rows() > 0 && LangMessage(LangMessages, QStringLiteral("ClearKeyValue"), {}, windowTitle(),
                                                 ModalLayer::MbDestructiveWarning, this) != ModalLayer::IdYes)
        return;
    const QString path = ui->DBEImpFile->text();
    ImportSource source;
    // The file is opened before the editor is cleared, so a file that cannot be read leaves the
    // present lines in place.
    if (!source.open(path, sourceCodePage())) {
        showProblem(ImportSourceProblem(source.status(), path, 0, sourceCodePage(), source.errorText()));
        return;
    }
    const int lineCount = ImportSource::countLines(path);
    ui->VLEImpOpt->clearRows();
    m_keyValueEdited = true;
    const int column = FDSImpFields->asInt(QStringLiteral("ID")) - 1;
    const int fromLine = ui->DBNEImpFromLine->value();
    beginProgress(lineCount);
    QSet<QString> names;
    QString line;
    const StopRequest::LongRun running;
    while (!StopRequest::requested() && source.next(&line)) {
        const int number = source.lineNumber();
        if (number >= fromLine) {
            const QStringList cells = ImportSource::cells(line);
            const QString cell = column < cells.size() ? cells.at(column) : QString();
            // Values are compared without regard to case and the first spelling is kept: Red, RED
            // and Blue give the two rows Red and Blue. A line too short to have the column adds
            // nothing, while an empty cell counts as a value of its own.
            if (column < cells.size() && !names.contains(cell.toCaseFolded())) {
                names.insert(cell.toCaseFolded());
                ui->VLEImpOpt->appendRow(cell, QString());
            }
        }
        ui->PBProgress->setValue(number);
        // Handling events on every twentieth line keeps the window alive and lets a stop request
        // arrive. Other handlers can run at this point too; closing is held off by FormCloseQuery
        // while the bar shows.
        if (number % 20 == 0)
            QApplication::processEvents();
    }
    endProgress();
    // The names found so far stay; a line that is no text in the code page is told.
    if (source.status() != ImportSource::Ok)
        showProblem(
            ImportSourceProblem(source.status(), path, source.lineNumber(), source.codePage(), source.errorText()));
}

QString TFDataExchange::topicName(qint64 id) const
{
    return DMMain->SingleValue(QStringLiteral("SELECT NAME FROM CUT_TOPIC WHERE ID = :ID"),
                               {{QStringLiteral("ID"), id}});
}

// Sets the ID and the displayed name together, so that they cannot drift apart. An ID of 0 means
// no topic and empties the field without a query.
void TFDataExchange::showTopic(qint64 id)
{
    TopicId = id;
    ui->DBETopicName->setText(id != 0 ? topicName(id) : QString());
}

void TFDataExchange::applyProfile(const QDomElement &profile)
{
    const ImportSettings s = ImportProfiles::settingsOf(profile);
    ui->DBEImpFile->setText(s.fileName);
    ui->DBNEImpFromLine->setValue(s.fromLine);
    ui->DBCBAddNewGoodsTo->setChecked(s.addNew);
    showTopic(s.topicId);
    // A code type that is not in the list gives -1, which becomes index 0, STORE_ID.
    const int codeType = int(kCodeTypes.indexOf(s.codeType.toUpper()));
    ui->DBCBImpCodeType->setCurrentIndex(qMax(0, codeType));
    ui->DBCBImpProvider->setValue(s.provider);
    // A provider saved in the profile may no longer be in the list; the choice then falls back to
    // the first entry, which stands for any provider.
    if (ui->DBCBImpProvider->currentIndex() < 0)
        ui->DBCBImpProvider->setCurrentIndex(0);
    QComboBox *pages = ui->DBCBImpCodePage;
    // An empty name means the first entry, matching currentSettings, which stores that entry as an
    // empty text. The search ignores case.
    int page = s.codePage.isEmpty() ? 0 : pages->findText(s.codePage, Qt::MatchFixedString);
    // A code page that TextCodec knows but the list lacks is added for this profile. An unknown
    // one stays at -1 and ends as the first entry.
    if (page < 0 && TextCodec::isKnown(s.codePage.toLatin1())) {
        pages->addItem(s.codePage);
        page = pages->count() - 1;
    }
    pages->setCurrentIndex(qMax(0, page));
}

void TFDataExchange::DBCBImpProfileChange()
{
    // The old profile is dropped before anything else, so choosing the prompt leaves none in
    // force. In that case the settings and rules on screen stay as they are.
    CurrentProfile = QDomElement();
    if (ui->DBCBImpProfile->currentIndex() <= 0)
        return;
    CurrentProfile = Profiles.find(ui->DBCBImpProfile->currentText());
    if (!CurrentProfile.isNull())
        applyProfile(CurrentProfile);
    // This must follow applyProfile, because the reload takes the file, the code page and the
    // first line from the fields the profile has just filled.
    BImpReloadClick();
}

void TFDataExchange::BImpNewProfileClick()
{
    if (!FProfileNameEdit)
        FProfileNameEdit = new TFProfileNameEdit(this);
    FProfileNameEdit->setName(QString());
    if (ModalLayer::execDialog(FProfileNameEdit) != QDialog::Accepted)
        return;
    const QString name = FProfileNameEdit->name();
    // The comparison is exact, so names that differ only in case count as different.
    if (ui->DBCBImpProfile->items().contains(name)) {
        LangMessage(LangMessages, QStringLiteral("ProfileExists"), {name}, windowTitle(), 16, this);
        return;
    }
    ui->DBCBImpProfile->addEntry(name, name);
    // The new profile gets no settings or rules here, and the rules on screen are left alone;
    // BImpStartClick writes both into it when an import starts.
    CurrentProfile = Profiles.add(name);
    ui->DBCBImpProfile->setCurrentIndex(ui->DBCBImpProfile->count() - 1);
}

void TFDataExchange::BImpRenameProfileClick()
{
    DBComboBox *combo = ui->DBCBImpProfile;
    const int index = combo->currentIndex();
    if (index <= 0)
        return;
    if (!FProfileNameEdit)
        FProfileNameEdit = new TFProfileNameEdit(this);
    // Without a current profile, the chosen name is looked up in the stored profiles. If that
    // finds nothing either, only the entry in the box is renamed.
    QDomElement profile = CurrentProfile.isNull() ? Profiles.find(combo->currentText()) : CurrentProfile;
    FProfileNameEdit->setName(profile.isNull() ? combo->currentText() : profile.attribute(QStringLiteral("name")));
    if (ModalLayer::execDialog(FProfileNameEdit) != QDialog::Accepted)
        return;
    const QString name = FProfileNameEdit->name();
    // Texts and keys are parallel lists, so the name is replaced at the same index in both before
    // they are set again.
    QStringList items = combo->items();
    QStringList keys = combo->keyItems();
    items[index] = name;
    keys[index] = name;
    combo->setItems(items);
    combo->setKeyItems(keys);
    if (!profile.isNull())
        ImportProfiles::rename(profile, name);
}

void TFDataExchange::BImpDelProfileClick()
{
    DBComboBox *combo = ui->DBCBImpProfile;
    const int index = combo->currentIndex();
    // The index is tested first, so the prompt entry is turned away without a question being
    // asked.
    if (index <= 0 || LangMessage(LangMessages, QStringLiteral("SureRemoveProfile"), {combo->currentText()},
                                  windowTitle(), ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    Profiles.remove(combo->currentText());
    QStringList items = combo->items();
    QStringList keys = combo->keyItems();
    items.removeAt(index);
    keys.removeAt(index);
    combo->clearLists();
    for (int i = 0; i < items.size(); ++i)
        combo->addEntry(items.at(i), keys.value(i));
    // The handle would otherwise still name the removed profile, and the next import would write
    // its settings there. The rules in the table stay, as no reload follows.
    CurrentProfile = QDomElement();
    combo->setCurrentIndex(0);
}

void TFDataExchange::BImpTopicSelectClick()
{
    TFTopicSelect *picker = TFTopicSelect::instance();
    if (ModalLayer::execDialog(picker) != QDialog::Accepted)
        return;
    // Choosing a topic also ticks the box, since BImpAcceptClick sends the topic only when it is
    // ticked.
    ui->DBCBAddNewGoodsTo->setChecked(true);
    showTopic(picker->SelectedId);
}

// The counterpart of applyProfile: what is gathered here is what that method later puts back into
// the fields.
ImportSettings TFDataExchange::currentSettings() const
{
    ImportSettings s;
    s.fileName = ui->DBEImpFile->text();
    s.fromLine = ui->DBNEImpFromLine->value();
    s.addNew = ui->DBCBAddNewGoodsTo->isChecked();
    s.topicId = TopicId;
    s.codeType = ui->DBCBImpCodeType->value().toString();
    s.provider = ui->DBCBImpProvider->value().toString();
    // The first entry is stored as an empty text, so the profile follows whatever page stands
    // first at the time it is applied and not a fixed name.
    s.codePage = ui->DBCBImpCodePage->currentIndex() > 0 ? ui->DBCBImpCodePage->currentText() : QString();
    return s;
}

// Reads the table and not the dataset, so edits that are not posted yet would be missing;
// BImpStartClick posts them first. A failed query returns an empty list, which the caller cannot
// tell from an empty table.
QList<ImportRule> TFDataExchange::readRules() const
{
    QList<ImportRule> rules;
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID, FIELD_NAME, PARSE_RULE, FIXED_VALUE, NOT_UPDATE, KEY_VALUE FROM "
                             "DATA_IMP_RULES ORDER BY ID"));
    if (!q->exec())
        return rules;
    for (; !q->eof(); q->next()) {
        ImportRule r;
        r.id = q->asInt(QStringLiteral("ID"));
        r.fieldName = q->asString(QStringLiteral("FIELD_NAME"));
        r.parseRule = q->asInt(QStringLiteral("PARSE_RULE"));
        r.fixedValue = q->asString(QStringLiteral("FIXED_VALUE"));
        r.notUpdate = q->asInt(QStringLiteral("NOT_UPDATE"));
        r.keyValue = q->asString(QStringLiteral("KEY_VALUE"));
        rules << r;
    }
    // The query object is shared through DMMain and used by other methods here, so it is closed
    // once its rows are read.
    q->close();
    return rules;
}

void TFDataExchange::BImpStartClick()
{
    // The editor's lines go into the rule row first, then the grid's pending edits are posted; the
    // count and readRules below look at the table.
    storeKeyValue();
    FDSImpFields->post();
    const QString codeType = ui->DBCBImpCodeType->value().toString();
    // Rows are matched by the chosen code field, so at least one rule has to fill it: with
    // CODE_SHOP chosen, a rule must have that FIELD_NAME. IMPORT is exempt from this test.
    if (codeType != QLatin1String("IMPORT") &&
        DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM DATA_IMP_RULES WHERE FIELD_NAME = :F"),
                            {{QStringLiteral("F"), codeType}})
                .toInt() == 0) {
        LangMessage(LangMessages, QStringLiteral("NoKeyField"), {ui->DBCBImpCodeType->currentText()}, windowTitle(), 48,
                    this);
        return;
    }
    const QList<ImportRule> rules = readRules();
    // The profile is written before the run, so its settings are kept even if the import then
    // fails. A failed save is reported, but the import goes on.
    if (!CurrentProfile.isNull()) {
        Profiles.write(CurrentProfile, currentSettings(), rules);
        QString error;
        if (!Profiles.save(&error))
            LangMessage(LangMessages, QStringLiteral("ProfilesNotSaved"), {Profiles.path(), error}, windowTitle(), 48,
                        this);
    }
    // The file and code page of this run are remembered because listNewGoods reads the file again
    // later, when the fields may already name another one.
    m_runFile = ui->DBEImpFile->text();
    m_runCodePage = sourceCodePage();
    GoodsImportRun run(DMMain->FIBDatabase);
    run.progress = [this](int index, int count) {
        ui->PBProgress->setMaximum(qMax(1, count));
        ui->PBProgress->setValue(index);
        QApplication::processEvents();
    };
    // The number of rows is not known yet, so the bar starts with the least range and the progress
    // callback sets the real one.
    beginProgress(0);
    bool ok = false;
    {
        // The inner block ends this object as soon as the run returns, before the progress display
        // is taken down or a message opens.
        const StopRequest::LongRun running;
        ok = run.run(m_runFile, m_runCodePage, ui->DBNEImpFromLine->value(), rules);
    }
    endProgress();
    if (!ok) {
        // A stopped run ends without a message, any other failure shows its problem, and in both
        // cases the first page stays in view.
        if (!run.stopped())
            showProblem(run.problem());
        return;
    }
    DBGrid *grid = ui->DBImpFinal;
    // All columns are hidden first, then ID, WAS_UPDATE and the fields the rules name are shown,
    // so columns from an earlier run do not linger. A name without a column gives a negative index
    // and is passed over.
    for (DBGridColumn *c : grid->columns())
        c->setVisible(false);
    QStringList shown{QStringLiteral("ID"), QStringLiteral("WAS_UPDATE")};
    for (const ImportRule &r : rules)
        shown << r.fieldName;
    for (const QString &name : shown) {
        const int at = GridColumnIndex(grid, name);
        if (at >= 0)
            grid->column(at)->setVisible(true);
    }
    FDSImpFinal->close();
    FDSImpFinal->open();
    ui->PImpStart->hide();
    ui->PImpFinal->show();
    // An earlier accepted import left the new goods showing and the button hidden, so both are put
    // back for this result.
    ui->GBNewGoods->hide();
    ui->BImpAccept->show();
    // A result without rows cannot be sent.
    ui->BImpAccept->setEnabled(FDSImpFinal->recordCount() > 0);
}

// Just the pages change: the rules and the computed rows stay in their tables, so the user can
// adjust the rules and start again.
void TFDataExchange::BImpCancelClick()
{
    ui->PImpFinal->hide();
    ui->PImpStart->show();
}

void TFDataExchange::BImpAcceptClick()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    ImportSendParams params;
    // The code type and the field names below go out in lower case, although the rule table and
    // the box hold them in upper case.
    params.codeType = ui->DBCBImpCodeType->value().toString().toLower();
    params.provider = ui->DBCBImpProvider->value().toString();
    // A topic that is chosen but whose box is not ticked is sent as 0.
    params.topicId = ui->DBCBAddNewGoodsTo->isChecked() ? QString::number(TopicId) : QStringLiteral("0");
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT FIELD_NAME FROM DATA_IMP_RULES WHERE NOT_UPDATE = 1 ORDER BY ID"));
    if (q->exec()) {
        for (; !q->eof(); q->next())
            params.notUpdate += q->asString(QStringLiteral("FIELD_NAME")).toLower() + QLatin1Char(';');
        q->close();
    }
    const GoodsImportSend::Result result = GoodsImportSend::send(*FServerGo, DMMain->FIBDatabase, params);
    FServerGo->EndTransfer(this);
    // The rows are read again whatever the result, because sending may have changed their marks
    // before it ended.
    FDSImpFinal->fullRefresh();
    if (result == GoodsImportSend::NoTopic)
        LangMessage(LangMessages, QStringLiteral("NoTopic"), {}, windowTitle(), 48, this);
    else if (result == GoodsImportSend::AnswerUnread)
        LangMessage(LangMessages, QStringLiteral("ImportAnswerUnread"), {}, windowTitle(), 48, this);
    // Two of the failures have a message of their own above; other results that are not Accepted
    // end here without one from this window.
    if (result != GoodsImportSend::Accepted)
        return;
    LangMessage(LangMessages, QStringLiteral("ImportOk"), {}, windowTitle(), 64, this);
    // Hiding the button keeps the same result from being sent a second time; the next run brings
    // it back.
    ui->BImpAccept->hide();
    ui->GBNewGoods->show();
    listNewGoods();
}

void TFDataExchange::listNewGoods()
{
    ui->MNewGoods->clear();
    QSet<int> ids;
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID FROM DATA_IMP_FINAL WHERE WAS_UPDATE = 2"));
    if (q->exec()) {
        for (; !q->eof(); q->next())
            ids.insert(q->asInt(QStringLiteral("ID")));
        q->close();
    }
    // Without new goods the file is not opened and the list stays empty.
    if (ids.isEmpty())
        return;
    ImportSource source;
    if (!source.open(m_runFile, m_runCodePage)) {
        showProblem(ImportSourceProblem(source.status(), m_runFile, 0, m_runCodePage, source.errorText()));
        return;
    }
    QStringList lines;
    QString line;
    while (source.next(&line)) {
        if (ids.contains(source.lineNumber()))
            lines << line;
    }
    ui->MNewGoods->setPlainText(lines.join(QLatin1Char('\n')));
}

// Counts the doubtful amounts of the current rule when its field is a money field. With parse rule
// 0 each preview line is tested and marked; with 1 the fixed value alone is tested, giving 0 or 1
// and no marks; other parse rules count nothing. Two doubtful lines among five preview lines give
// a count of 2.
void TFDataExchange::markDoubtfulPreview()
{
    m_doubtful = 0;
    QList<QTextEdit::ExtraSelection> marks;
    const bool row = FDSImpFields->isActive() && FDSImpFields->currentRow() >= 0;
    const int parseRule = row ? FDSImpFields->asInt(QStringLiteral("PARSE_RULE")) : 0;
    if (row && isMoneyField(FDSImpFields->asString(QStringLiteral("FIELD_NAME")))) {
        if (parseRule == 1) {
            m_doubtful = ImportMoneyDoubtful(FDSImpFields->asString(QStringLiteral("FIXED_VALUE"))) ? 1 : 0;
        } else if (parseRule == 0) {
            QTextEdit::ExtraSelection mark;
            mark.format.setBackground(QColor(0xFF, 0xD6, 0xD6));
            // The cursor set below selects no text; this property makes the background fill the
            // whole line all the same.
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            const QTextDocument *doc = ui->DBMImpPreview->document();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                if (!ImportMoneyDoubtful(b.text()))
                    continue;
                ++m_doubtful;
                mark.cursor = QTextCursor(b);
                marks << mark;
            }
        }
    }
    // This also runs with an empty list, which removes the marks of the previous row. Extra
    // selections do not change the document, so textChanged does not call this method again.
    ui->DBMImpPreview->setExtraSelections(marks);
    ui->LImpPreviewDoubt->setVisible(m_doubtful > 0);
    ui->LImpPreviewDoubt->setText(FormatMessage(LangText(LangMessages, QStringLiteral("MoneyDoubtful")), {m_doubtful}));
}

bool TFDataExchange::FormCloseQuery()
{
    // A reading loop runs while the bar shows.
    return !ui->PProgress->isVisible();
}

void TFDataExchange::FormClose()
{
    // Closing moves to no other rule row, so lines still held in the editor are stored here.
    storeKeyValue();
    try {
        IniFile layout(LayoutStore::fileName());
        // The pane's width goes under the key that showEvent reads; without a layout file name
        // nothing is written.
        if (!LayoutStore::fileName().isEmpty())
            layout.writeString(objectName(), QStringLiteral("GBImpFields.Width"),
                               QString::number(ui->GBImpFields->width()));
    } catch (const IniWriteError &) {
        // A layout that cannot be kept is only a layout.
    }
}
