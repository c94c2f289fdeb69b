/*
 * Shows a list of names for reordering and hands the new order back. A caller passes the names in
 * with setNames, runs the dialog and reads names() afterwards. The list widget itself holds the
 * order, so a drag and a moveEntry call both show in names().
 */
#include "catalogue/filters/TFSmartFilterOrder.h"

#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "ui_TFSmartFilterOrder.h"

#include <QKeyEvent>

TFSmartFilterOrder *FSmartFilterOrder = nullptr;

TFSmartFilterOrder::TFSmartFilterOrder(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFSmartFilterOrder>())
{
    ui->setupUi(this);
    // Entries move within the list only; nothing is dropped in from outside or dragged out of it.
    ui->LBList->setDragDropMode(QAbstractItemView::InternalMove);
    ui->LBList->setDragDropOverwriteMode(false);
    connect(ui->BSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BClose, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFSmartFilterOrder::~TFSmartFilterOrder()
{
    if (FSmartFilterOrder == this)
        FSmartFilterOrder = nullptr;
}

void TFSmartFilterOrder::setNames(const QStringList &names)
{
    ui->LBList->clear();
    ui->LBList->addItems(names);
    if (!names.isEmpty())
        ui->LBList->setCurrentRow(0);
}

QStringList TFSmartFilterOrder::names() const
{
    QStringList list;
    for (int i = 0; i < ui->LBList->count(); ++i)
        list << ui->LBList->item(i)->text();
    return list;
}

void TFSmartFilterOrder::moveEntry(int from, int to)
{
    if (from < 0 || from >= ui->LBList->count() || to < 0 || to >= ui->LBList->count() || from == to)
        return;
    // The entry is taken out before the target place is counted, so "to" is its final row: in A,
    // B, C a move from 0 to 2 gives B, C, A. Between the two calls the list does not own the item.
    QListWidgetItem *item = ui->LBList->takeItem(from);
    ui->LBList->insertItem(to, item);
    ui->LBList->setCurrentItem(item);
}

void TFSmartFilterOrder::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui->BSave->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        ui->BClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
