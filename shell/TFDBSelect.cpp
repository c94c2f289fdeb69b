/*
 * Edits the list of shops in a table and lets the user pick the current one. Each show reloads the
 * rows from the list file, the buttons and drags change only the table, and OK checks the rows
 * before it writes them back, so Cancel loses every edit. The current folder goes in as the row to
 * preselect and comes out as the folder of the row chosen with OK. Row numbers are used directly
 * as shown places, which every change to the table has to preserve.
 */
#include "shell/TFDBSelect.h"

#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ProgramIcons.h"
#include "shell/ProgramPaths.h"
#include "shell/TFFolder.h"
#include "ui_TFDBSelect.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// A folder cell: the folder as editable text and the button that opens the folder chooser.
class FolderCell : public QWidget
{
public:
    explicit FolderCell(QWidget *parent) : QWidget(parent)
    {
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        edit = new QLineEdit(this);
        edit->setFrame(false);
        button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        box->addWidget(edit);
        box->addWidget(button);
    }
    QLineEdit *edit;
    QToolButton *button;
};

// The cast holds because insertRow() is the one place that fills column 1, and with a FolderCell.
// A row without a cell widget gives null, which the callers that read or write a folder test for.
FolderCell *cellOf(const QTableWidget *table, int row)
{
    return static_cast<FolderCell *>(table->cellWidget(row, 1));
}

} // namespace

TFDBSelect::TFDBSelect(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFDBSelect>())
{
    ui->setupUi(this);
    ui->VLEShop->verticalHeader()->setSectionsMovable(true);
    connect(ui->VLEShop->verticalHeader(), &QHeaderView::sectionMoved, this, &TFDBSelect::rowDragged);
    ui->VLEShop->horizontalHeader()->resizeSection(0, 180);
    connect(ui->BAdd, &QPushButton::clicked, this, &TFDBSelect::BAddClick);
    connect(ui->BDel, &QPushButton::clicked, this, &TFDBSelect::BDelClick);
    connect(ui->BOK, &QPushButton::clicked, this, &TFDBSelect::BOKClick);
    connect(ui->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFDBSelect::~TFDBSelect() = default;

QTableWidget *TFDBSelect::VLEShop() const
{
    return ui->VLEShop;
}

void TFDBSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFDBSelect::insertRow(int at, const QString &name, const QString &folder)
{
    ui->VLEShop->insertRow(at);
    ui->VLEShop->setItem(at, 0, new QTableWidgetItem(name));
    auto *cell = new FolderCell(ui->VLEShop);
    cell->edit->setText(folder);
    ui->VLEShop->setCellWidget(at, 1, cell);
    // The button looks its row up by its cell at the moment of the click. A row number stored here
    // would go stale as soon as a row above was added, deleted or dragged.
    connect(cell->button, &QToolButton::clicked, this, [this, cell]() {
        for (int r = 0; r < ui->VLEShop->rowCount(); ++r) {
            if (cellOf(ui->VLEShop, r) == cell)
                VLEShopEditButtonClick(r);
        }
    });
}

QString TFDBSelect::folderAt(int row) const
{
    const FolderCell *cell = cellOf(ui->VLEShop, row);
    return cell ? cell->edit->text() : QString();
}

void TFDBSelect::setFolderAt(int row, const QString &folder)
{
    if (FolderCell *cell = cellOf(ui->VLEShop, row))
        cell->edit->setText(folder);
}

ShopEntry TFDBSelect::entryAt(int row) const
{
    const QTableWidgetItem *item = ui->VLEShop->item(row, 0);
    return ShopEntry{item ? item->text() : QString(), folderAt(row)};
}

QList<ShopEntry> TFDBSelect::rows() const
{
    QList<ShopEntry> out;
    for (int row = 0; row < ui->VLEShop->rowCount(); ++row)
        out << entryAt(row);
    return out;
}

// Turns a drag of the row header into a real move of the row. With rows A, B, C and A dragged to
// the end, the call is (0, 0, 2): the header is put back, row 0 is removed to leave B, C, and A is
// inserted at 2, giving B, C, A.
void TFDBSelect::rowDragged(int logical, int oldVisual, int newVisual)
{
    // The header only reorders what is shown; the row itself is moved, so that the row numbers that
    // Add, Delete and OK use stay the shown places.
    QHeaderView *header = ui->VLEShop->verticalHeader();
    {
        // Moving the section back would emit sectionMoved again and call this method from within
        // itself, so the header's signals are held until the order is restored.
        const QSignalBlocker blocker(header);
        header->moveSection(newVisual, oldVisual);
    }
    // Both the current row and the entry are read before the removal, which shifts the current row
    // and destroys the cell that holds the folder.
    const bool wasCurrent = ui->VLEShop->currentRow() == logical;
    const ShopEntry moved = entryAt(logical);
    ui->VLEShop->removeRow(logical);
    insertRow(newVisual, moved.name, moved.folder);
    if (wasCurrent)
        ui->VLEShop->setCurrentCell(newVisual, 0);
}

int TFDBSelect::currentRowIndex() const
{
    return ui->VLEShop->currentRow();
}

// Rebuilds the table from the list file. The remembered folder is matched as exact text after
// withSlash() has been applied to the stored one, and when several rows match, the last is
// selected.
void TFDBSelect::FormShow()
{
    setWindowIcon(ProgramIcons::icon(QStringLiteral("AShopReestr")));
    ui->VLEShop->setRowCount(0);
    int remembered = -1;
    const QList<ShopEntry> shops = ShopList::read(ProgramPaths::shopListFile());
    for (const ShopEntry &e : shops) {
        const int row = ui->VLEShop->rowCount();
        insertRow(row, e.name, ProgramPaths::withSlash(e.folder));
        if (folderAt(row) == m_currentFolder)
            remembered = row;
    }
    // An empty list gets one sample row, and its folder is created so that OK can find it. The row
    // reaches the list file only through OK.
    if (ui->VLEShop->rowCount() == 0) {
        const QString sample = ProgramPaths::sampleShopFolder();
        insertRow(0, LangText(LangMessages, QStringLiteral("TestShop")), QDir::cleanPath(sample));
        QDir().mkpath(sample);
    }
    ui->VLEShop->setCurrentCell(remembered >= 0 ? remembered : 0, 0);
}

void TFDBSelect::BAddClick()
{
    // The new row takes the current row's place and pushes that one down. With no current row the
    // index is -1, which becomes 0.
    const int at = qMax(0, ui->VLEShop->currentRow());
    insertRow(at, LangText(LangMessages, QStringLiteral("NewShop")), QString());
    ui->VLEShop->setCurrentCell(at, 0);
}

void TFDBSelect::BDelClick()
{
    const int row = ui->VLEShop->currentRow();
    if (ui->VLEShop->rowCount() > 0 && row >= 0)
        ui->VLEShop->removeRow(row);
}

void TFDBSelect::VLEShopEditButtonClick(int row)
{
    // The chooser is made at the first use and then kept; as a child of this dialog it is
    // destroyed with it.
    if (!m_folder)
        m_folder = new TFFolder(this);
    const QString folder = folderAt(row);
    // A cell that is empty or names no existing folder opens the chooser at the program's folder
    // instead.
    m_folder->setPath(QFileInfo(folder).isDir() ? folder : ProgramPaths::programFolder());
    if (ModalLayer::execDialog(m_folder) == QDialog::Accepted && !m_folder->path().isEmpty())
        setFolderAt(row, m_folder->path());
}

// Every name is checked, but only the current row's folder has to exist, so shops whose folders
// are out of reach can stay in the list. Both checks come before the write, and a failure keeps
// the dialog open with the stored list untouched.
void TFDBSelect::BOKClick()
{
    // With no rows there is nothing to choose: the dialog closes as accepted, and neither the list
    // file nor the current folder changes.
    if (ui->VLEShop->rowCount() == 0) {
        accept();
        return;
    }
    const QList<ShopEntry> list = rows();
    for (const ShopEntry &e : list) {
        // A name holding "=" would be cut at it when the list is read back.
        if (!ShopList::isStorableName(e.name)) {
            LangMessage(LangMessages, QStringLiteral("WrongShopName"), {e.name}, windowTitle(), 16, this);
            return;
        }
    }
    // Without a current row the first one counts as chosen; it exists, since an empty table has
    // returned above.
    const QString folder = folderAt(ui->VLEShop->currentRow() < 0 ? 0 : ui->VLEShop->currentRow());
    if (!QFileInfo(folder).isDir()) {
        LangMessage(LangMessages, QStringLiteral("WrongFolder"), {}, windowTitle(), 16, this);
        return;
    }
    m_currentFolder = folder;
    ShopList::write(ProgramPaths::shopListFile(), list);
    accept();
}
