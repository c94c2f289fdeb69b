/*
 * Lets the user tick which columns of a grid are visible, using one dialog object kept between
 * runs. AFormDesignExecute hands it the grid before showing it, and showing rebuilds the list from
 * that grid, so ticks left by a cancelled run are dropped. Items follow the view order, so
 * BOkClick finds its way back through the column index stored in each item, not through the row.
 */
#include "shell/TFFormDesign.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "ui_TFFormDesign.h"

#include <QKeyEvent>

TFFormDesign *FFormDesign = nullptr;

TFFormDesign::TFFormDesign(const LanguageContext &context, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFFormDesign>())
{
    ui->setupUi(this);
    setFixedSize(size());
    connect(ui->BOk, &QPushButton::clicked, this, &TFFormDesign::BOkClick);
    connect(ui->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, context);
}

TFFormDesign::~TFFormDesign()
{
    if (FFormDesign == this)
        FFormDesign = nullptr;
}

void TFFormDesign::showEvent(QShowEvent *event)
{
    ui->CLBFields->clear();
    if (m_grid) {
        for (DBGridColumn *c : m_grid->columnsInViewOrder()) {
            auto *item = new QListWidgetItem(c->title(), ui->CLBFields);
            item->setData(Qt::UserRole, c->index());
            item->setCheckState(c->isVisible() ? Qt::Checked : Qt::Unchecked);
            Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (c->tag() == 1)
                flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setFlags(flags);
        }
    }
    QDialog::showEvent(event);
}

void TFFormDesign::keyPressEvent(QKeyEvent *event)
{
    // Handled before QDialog, which would click its current default button, and that may be Cancel
    // when it has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        BOkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFFormDesign::BOkClick()
{
    if (m_grid) {
        for (int i = 0; i < ui->CLBFields->count(); ++i) {
            const QListWidgetItem *item = ui->CLBFields->item(i);
            DBGridColumn *c = m_grid->column(item->data(Qt::UserRole).toInt());
            if (c && c->tag() != 1)
                c->setVisible(item->checkState() == Qt::Checked);
        }
    }
    accept();
}

int AFormDesignExecute(DBGrid *grid, const LanguageContext &context)
{
    if (!FFormDesign)
        FFormDesign = new TFFormDesign(context);
    FFormDesign->setGrid(grid);
    // Over the window whose columns it lists, not in the middle of the screen.
    const QRect owner = grid->window()->frameGeometry();
    // The dialog's own centre is subtracted to get its top-left corner: an owner centred at (500,
    // 400) and a 200 by 100 dialog, whose centre is (99, 49), give (401, 351).
    FFormDesign->move(owner.center() - FFormDesign->rect().center());
    return ModalLayer::execDialog(FFormDesign);
}
