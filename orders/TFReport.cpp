/*
 * Edits a tree of report templates held in REPORT rows, with the group and user rights of the
 * current one. The tree and FDSReport show the same rows, so a handler first moves the data set to
 * its node's row with LocateTreeNode and then reads or writes that row. Both rights sets are
 * details of FDSReport and follow it. A template is kept as encoded text in REPORT_FILE: the
 * designer's save and the import encode it, the export decodes it. Moves change the tree alone
 * until SaveLocally writes the order, ahead of the base class's own saving.
 */
#include "orders/TFReport.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportStorage.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ReportRun.h"
#include "shell/RightsGrids.h"
#include "shell/TDMMain.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFReport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>

TFReport *FReport = nullptr;

namespace {

// Evaluated while the program loads, for the effect of the call; nobody reads the constant, hence
// maybe_unused. FReport is already null by then.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AReport"), FReport);

// Image numbers of the tree (the FOLDER value): a report, a folder.
constexpr int kReportImage = 0;

// Shared by the select, insert and refresh statements. The VALUES list and the UPDATE name the
// columns themselves, so a new column has to be added there too.
const char *const kColumns = "ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, REPORT_FILE";

// Built at the first call and kept until the program ends. The rights queries and both click
// handlers use this one description, so what is shown and what is changed stay in the same table.
const RightsArea &reportRights()
{
    static const RightsArea area{QStringLiteral("REPORT_RIGHT"), QStringLiteral("REPORT_ID"),
                                 QStringLiteral("V_REPORT_ACCESS"), QStringLiteral("GEN_REPORT_RIGHT_ID")};
    return area;
}

// Qt takes the pattern from the parentheses, so the second entry also matches names without an
// extension. The first entry is the one a dialog starts with.
QStringList fileFilters()
{
    return {QStringLiteral("*.fr3 (*.fr3)"), QStringLiteral("*.* (*)")};
}

} // namespace

TFReport::TFReport(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_REPORT"), QStringLiteral("PUT_REPORT"), parent),
      ui(std::make_unique<Ui::TFReport>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AReport"));

    const QString columns = QString::fromLatin1(kColumns);
    FDSReport = NewDataSet(
        this, "FDSReport",
        {.select = "SELECT " + columns + " FROM REPORT ORDER BY ABSINDEX",
         .insert = "INSERT INTO REPORT (" + columns +
                   ") VALUES (:ID, :NAME, :TINDEX, :TLEVEL, :ABSINDEX, :FOLDER, :REPORT_FILE)",
         .update = "UPDATE REPORT SET NAME = :NAME, TINDEX = :TINDEX, TLEVEL = :TLEVEL, ABSINDEX = :ABSINDEX, "
                   "FOLDER = :FOLDER, REPORT_FILE = :REPORT_FILE WHERE ID = :OLD_ID",
         .remove = "DELETE FROM REPORT WHERE ID = :OLD_ID",
         .refresh = "SELECT " + columns + " FROM REPORT WHERE ID = :ID",
         .autoCommit = true});
    // With FDSReport as master, both rights sets follow its current row: moving that row is all
    // TVReportChange has to do to change what the grids show.
    FDSReportGroup =
        NewDataSet(this, "FDSReportGroup", {.select = RightsGrids::groupSql(reportRights()), .master = FDSReport});
    FDSReportUser =
        NewDataSet(this, "FDSReportUser", {.select = RightsGrids::userSql(reportRights()), .master = FDSReport});
    DSReport = NewDataSource(this, "DSReport", FDSReport);
    DSReportGroup = NewDataSource(this, "DSReportGroup", FDSReportGroup);
    DSReportUser = NewDataSource(this, "DSReportUser", FDSReportUser);

    frxReport = new Report(this);
    frxReport->setObjectName(QStringLiteral("frxReport"));
    frxReport->setDatabase(DMMain->FIBDatabase);
    // The slot answers through a pointer, which works because both objects live in one thread: the
    // call is direct and *done is set before the signal returns.
    connect(frxReport, &Report::saveReport, this, &TFReport::frxDesignerSaveReport);

    FbDatabase *db = DMMain->FIBDatabase;
    // A new row is a report with the empty template: the new report.
    FDSReport->onNewRecord = [this, db](FbDataSet *d) {
        // The key is drawn before the row is posted, so the new row can be located by it from the
        // start.
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_REPORT_ID")));
        d->setValue(QStringLiteral("FOLDER"), 0);
        // The component is shared with the designer, so it is cleared first; otherwise the
        // template last opened would go into the new row. Nothing is lost, as AReportShowExecute
        // loads its template afresh each time.
        frxReport->clear();
        d->setValue(QStringLiteral("REPORT_FILE"), ReportStorage::encode(frxReport->saveToBytes()));
    };

    RightsGrids::setUpGroupGrid(ui->DBReportGroup, DSReportGroup);
    RightsGrids::setUpUserGrid(ui->DBReportUser, DSReportUser);
    RightsGrids::onValueClick(ui->DBReportGroup, this, [this](int row) { DBReportGroupCellClick(row); });
    RightsGrids::onValueClick(ui->DBReportUser, this, [this](int row) { DBReportUserCellClick(row); });

    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->AReportAdd, &TFReport::AReportAddExecute);
    on(ui->AReportAddSub, &TFReport::AReportAddSubExecute);
    on(ui->AReportEdit, &TFReport::AReportEditExecute);
    on(ui->AReportDel, &TFReport::AReportDelExecute);
    on(ui->AReportUp, &TFReport::AReportUpExecute);
    on(ui->AReportDown, &TFReport::AReportDownExecute);
    on(ui->AReportFolder, &TFReport::AReportFolderExecute);
    on(ui->AReportShow, &TFReport::AReportShowExecute);
    on(ui->AReportImport, &TFReport::AReportImportExecute);
    on(ui->AReportExport, &TFReport::AReportExportExecute);
    on(ui->ASavePosOrder, &TFReport::ASavePosOrderExecute);
    SetUpActionBar(ui->TBReport, ui->TVReport->viewport(),
                   {ui->AReportAdd, ui->AReportAddSub, ui->AReportEdit, ui->AReportDel, ui->AReportUp, ui->AReportDown,
                    ui->AReportFolder, ui->AReportShow, ui->AReportImport, ui->AReportExport, ui->ASavePosOrder})
        ->setObjectName(QStringLiteral("PMReport"));
    if (QWidget *folder = ui->TBReport->widgetForAction(ui->AReportFolder))
        folder->setObjectName(QStringLiteral("TBReportFolder"));

    // The position in the list is the FOLDER value: 0 gives a report the file icon, 1 gives a
    // folder the directory icon.
    SetTreeImages(ui->TVReport,
                  {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    connect(ui->TVReport, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TVReportChange(node); });
    // Qt sends itemChanged for changes made by code as well, such as a new icon or flag.
    // TVReportEdited tells a real renaming from these by comparing the text with NAME.
    connect(ui->TVReport, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) { TVReportEdited(node); });
    ui->SPReport->setSizes({320, 780});
    ui->SPReportRights->setSizes({340, 440});
    updateActions();

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFReport::~TFReport()
{
    // Cleared only if it still points here, so that another window's pointer survives this one's
    // end.
    if (FReport == this)
        FReport = nullptr;
}

// Searches the window's children by object name; null when no action bears it.
QAction *TFReport::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFReport::CheckedOut()
{
    // While m_filling is set, the tree's change signals are dropped. That is why TVReportChange is
    // called by hand below: it brings FDSReport and the actions to the node that is current after
    // the fill.
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("REPORT"), ui->TVReport, PlainTree, m_filling);
    TreeDragFilter::install(ui->TVReport);
    ui->TVReport->expandAll();
    TVReportChange(ui->TVReport->currentItem());
    ui->TVReport->setFocus();
}

bool TFReport::SaveLocally()
{
    // The order goes first: if it cannot be written, the base class's saving is not started and
    // the caller gets false.
    return SaveTreeOrder(*FDSReport, ui->TVReport) && CheckedOutWindow::SaveLocally();
}

void TFReport::ASavePosOrderExecute()
{
    SaveLocally();
}

void TFReport::updateActions()
{
    // Adding needs just an open set, since an empty tree must be able to take its first node. The
    // other tree actions also need a current node.
    const bool open = FDSReport->isActive();
    ui->AReportAdd->setEnabled(open);
    ui->AReportAddSub->setEnabled(open);
    ui->ASavePosOrder->setEnabled(open);
    QTreeWidgetItem *node = open ? ui->TVReport->currentItem() : nullptr;
    for (QAction *a : {ui->AReportDel, ui->AReportShow, ui->AReportEdit, ui->AReportImport, ui->AReportExport,
                       ui->AReportUp, ui->AReportDown, ui->AReportFolder})
        a->setEnabled(node != nullptr);
    // Checked means a report, not a folder: image 0 checks the action and image 1 clears it.
    // setChecked does not emit triggered, so AReportFolderExecute is not called back from here.
    ui->AReportFolder->setChecked(node && TreeNodeImage(node) == kReportImage);
    // Relies on the check mark set just above: the rights panel is hidden for a folder.
    ui->PReportOptions->setVisible(ui->AReportFolder->isChecked() && open && !FDSReport->isEmpty());
}

void TFReport::TVReportChange(QTreeWidgetItem *node)
{
    if (m_filling)
        return;
    // Moving the master changes the rows of both grids; painting is held until the move is done,
    // so no half-way state is drawn.
    ui->DBReportGroup->setUpdatesEnabled(false);
    ui->DBReportUser->setUpdatesEnabled(false);
    // Without a node FDSReport stays on its row, and updateActions alone reflects that nothing is
    // selected.
    if (node)
        LocateTreeNode(*FDSReport, node);
    ui->DBReportGroup->setUpdatesEnabled(true);
    ui->DBReportUser->setUpdatesEnabled(true);
    updateActions();
}

void TFReport::addReport(bool asChild)
{
    if (!FDSReport->isActive() ||
        !TreeAddNode(*FDSReport, ui->TVReport, LangText(LangMessages, QStringLiteral("NewReport")), asChild))
        return;
    // onNewRecord gave the row FOLDER 0, and the node has to say the same, because updateActions
    // judges by the node's image and not by the row.
    SetTreeNodeImage(ui->TVReport->currentItem(), kReportImage);
    updateActions();
}

void TFReport::AReportAddExecute()
{
    addReport(false);
}

void TFReport::AReportAddSubExecute()
{
    addReport(true);
}

void TFReport::AReportEditExecute()
{
    QTreeWidgetItem *node = ui->TVReport->currentItem();
    if (!node)
        return;
    // Tree items are not editable by default in Qt. Setting the flag emits itemChanged, but the
    // text still equals NAME then, so TVReportEdited writes nothing.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    ui->TVReport->editItem(node);
}

void TFReport::TVReportEdited(QTreeWidgetItem *node)
{
    // The text edited in the tree names the report.
    if (m_filling || !node || node != ui->TVReport->currentItem() || !LocateTreeNode(*FDSReport, node) ||
        FDSReport->asString(QStringLiteral("NAME")) == node->text(0))
        return;
    // A refused value skips the post; either failure cancels the change, so the row is not left in
    // edit state for the next handler.
    if (!FDSReport->setValue(QStringLiteral("NAME"), node->text(0)) || !FDSReport->post())
        FDSReport->cancel();
}

void TFReport::AReportDelExecute()
{
    if (!ui->TVReport->currentItem() ||
        LangMessage(LangMessages, QStringLiteral("SureDelReport"), {}, windowTitle(), 36, this) != 6)
        return;
    // The rights of the reports removed go with them on the server (its ClearDependent).
    TreeDeleteNode(*FDSReport, ui->TVReport);
    updateActions();
}

void TFReport::AReportUpExecute()
{
    // No data set is touched here: the new place reaches the rows when SaveLocally runs
    // SaveTreeOrder.
    TreeMoveUp(ui->TVReport);
}

void TFReport::AReportDownExecute()
{
    TreeMoveDown(ui->TVReport);
}

void TFReport::AReportFolderExecute()
{
    // The click has already flipped the action, so isChecked() is the state wanted: checked for a
    // report, unchecked for a folder.
    ToggleFolder(ui->TVReport, *FDSReport, ui->AReportFolder->isChecked());
    // The current node is still the same one, so the tree sends no change of its own and the
    // refresh is called directly.
    TVReportChange(ui->TVReport->currentItem());
}

void TFReport::AReportShowExecute()
{
    QTreeWidgetItem *node = ui->TVReport->currentItem();
    if (!node || !LocateTreeNode(*FDSReport, node))
        return;
    if (!ReportRun::loadStored(frxReport, FDSReport->asString(QStringLiteral("REPORT_FILE")),
                               FDSReport->asString(QStringLiteral("NAME")), this))
        return;
    // These ids get 1 as a stand-by value. They must be set before the loop over designVariables,
    // so that a window's current row can replace the 1.
    for (const char *name : {"topic_id", "order_id", "version_id", "client_id"})
        frxReport->setVariable(QLatin1String(name), QStringLiteral("1"));
    frxReport->setVariable(QStringLiteral("soft_version"), ReportRun::softVersion());
    // The windows that show give their current rows.
    for (const auto &[name, value] : ReportRun::designVariables())
        frxReport->setVariable(name, value);
    // Names the row a save in the designer writes to, whichever row is current by then. Back at 0
    // after designReport, it makes frxDesignerSaveReport refuse.
    m_designedId = FDSReport->value(QStringLiteral("ID")).toLongLong();
    frxReport->designReport(this);
    m_designedId = 0;
}

// Callers put FDSReport on the right row first: the designer's save by locate, the import by
// LocateTreeNode.
bool TFReport::storeFile(const QString &stored)
{
    if (!FDSReport->setValue(QStringLiteral("REPORT_FILE"), stored) || !FDSReport->post()) {
        FDSReport->cancel();
        return false;
    }
    return true;
}

// The conditions run in order: with no designed row, or one that is gone, nothing is encoded or
// written and the designer is told false.
void TFReport::frxDesignerSaveReport(bool *done)
{
    *done = m_designedId != 0 && FDSReport->locate(QStringLiteral("ID"), {m_designedId}) &&
            storeFile(ReportStorage::encode(frxReport->saveToBytes()));
}

void TFReport::AReportImportExecute()
{
    if (!ui->TVReport->currentItem() || !LocateTreeNode(*FDSReport, ui->TVReport->currentItem()))
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ODFile"));
    dialog.setWindowTitle(LangText(LangMessages, QStringLiteral("ImportTitle")));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(fileFilters());
    dialog.setDefaultSuffix(QStringLiteral("fr3"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().first();
    QFile file(fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        LangMessage(LangMessages, QStringLiteral("ReportFileReadError"), {shown}, windowTitle(), 16, this);
        return;
    }
    // The file is stored as it is; only its size is bound.
    if (file.size() > ReportStorage::MaxFileSize) {
        LangMessage(LangMessages, QStringLiteral("ReportFileTooLarge"),
                    {shown, QString::number(ReportStorage::MaxFileSize / (1024 * 1024))}, windowTitle(), 16, this);
        return;
    }
    // Asks for one byte beyond the limit, as the file may have grown since its size was checked.
    // Getting MaxFileSize + 1 bytes proves it too large without reading the rest.
    const QByteArray bytes = file.read(ReportStorage::MaxFileSize + 1);
    if (bytes.size() > ReportStorage::MaxFileSize) {
        LangMessage(LangMessages, QStringLiteral("ReportFileTooLarge"),
                    {shown, QString::number(ReportStorage::MaxFileSize / (1024 * 1024))}, windowTitle(), 16, this);
        return;
    }
    storeFile(ReportStorage::encode(bytes));
}

void TFReport::AReportExportExecute()
{
    QTreeWidgetItem *node = ui->TVReport->currentItem();
    if (!node || !LocateTreeNode(*FDSReport, node))
        return;
    QByteArray bytes;
    // Decoded before the dialog opens, so a broken template is reported without first asking for a
    // file name.
    if (!ReportStorage::decode(FDSReport->asString(QStringLiteral("REPORT_FILE")), &bytes)) {
        frxReport->setFileName(node->text(0));
        frxReport->showError(this, ReportError::make(QStringLiteral("ReportFileBroken")));
        return;
    }
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SDFile"));
    dialog.setWindowTitle(LangText(LangMessages, QStringLiteral("ExportTitle")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(fileFilters());
    dialog.setDefaultSuffix(QStringLiteral("fr3"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A name as the node has it, without what a file name cannot hold.
    QString proposed = node->text(0);
    // A slash would be taken as a directory: "Sales/May" is proposed as "Sales_May".
    proposed.replace(QLatin1Char('/'), QLatin1Char('_'));
    dialog.selectFile(proposed);
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().first();
    // QSaveFile writes beside the target and replaces it only at commit, so a failed or short
    // write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        LangMessage(LangMessages, QStringLiteral("ReportFileWriteError"), {QDir::toNativeSeparators(fileName)},
                    windowTitle(), 16, this);
}

void TFReport::DBReportGroupCellClick(int row)
{
    // Rights belong to reports, so a click while a folder is current changes nothing. The tests
    // for an open and filled set come before the row is read.
    if (FDSReport->isActive() && !FDSReport->isEmpty() && FDSReport->asInt(QStringLiteral("FOLDER")) == 0)
        RightsGrids::clickRight(DMMain, reportRights(), FDSReport, FDSReportGroup, FDSReportUser, row);
}

void TFReport::DBReportUserCellClick(int row)
{
    // The clicked set is passed first and the user set second; for this grid they are the same
    // one.
    if (FDSReport->isActive() && !FDSReport->isEmpty() && FDSReport->asInt(QStringLiteral("FOLDER")) == 0)
        RightsGrids::clickRight(DMMain, reportRights(), FDSReport, FDSReportUser, FDSReportUser, row);
}
