// The price manager's group setup and parameter values: the check buttons of the group setup and of the
// parameters window, the parameter chooser and the three columns of the chosen parameter's value.

#include "prices/manager/TFPriceManager.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "prices/manager/TFPriceManagerParam.h"
#include "prices/manager/TFPriceManagerSetup.h"
#include "shell/GridRoutines.h"
#include "shell/Money.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"
#include "ui_TFPriceManager.h"

#include <QToolButton>

namespace {

// The grid's columns of the chosen parameter's value, and the value column each writes.
const QList<QPair<QString, QString>> kParamColumns = {{QStringLiteral("VALUE_NAME"), QStringLiteral("VALUE_NAME")},
                                                      {QStringLiteral("VALUE_SUM"), QStringLiteral("VALUE_SUM")},
                                                      {QStringLiteral("VALUE_CURR_NAME"),
                                                       QStringLiteral("VALUE_CURR_ID")}};

} // namespace

void TFPriceManager::setUpParams()
{
    DBLookupComboBox *chooser = ui->DBLBParamList;
    chooser->setKeyField(QStringLiteral("ID"));
    chooser->setListField(QStringLiteral("NAME"));
    chooser->setSpecialEntry(0, QString());
    chooser->setListDataSet(FDSParamList);
    connect(chooser, &DBLookupComboBox::keyValueChanged, this, &TFPriceManager::DBLBParamListChange);

    DBGrid *grid = ui->DBStore;
    for (const auto &[column, field] : kParamColumns) {
        DBGridColumn *c = grid->column(GridColumnIndex(grid, column));
        c->setTag(1);
        c->setReadOnly(false);
        c->onUpdateData = [this, column](DBGridColumn *, QVariant &value, bool &handled) {
            paramColumnUpdate(column, value, handled);
        };
    }
    for (const auto &[action, name] : {std::pair{ui->AGroupSetup, "TBSetup"}, std::pair{ui->AStoreParam, "TBParam"}}) {
        if (QWidget *button = ui->TBStore->widgetForAction(action))
            button->setObjectName(QLatin1String(name));
    }
    connect(ui->AGroupSetup, &QAction::triggered, this, &TFPriceManager::AGroupSetupExecute);
    connect(ui->AStoreParam, &QAction::triggered, this, &TFPriceManager::AStoreParamExecute);
}

void TFPriceManager::AGroupSetupExecute()
{
    // The check button is the dialog's shown state: a press shows it or hides it.
    if (FPriceManagerSetup && FPriceManagerSetup->isVisible()) {
        ui->AGroupSetup->setChecked(false);
        FPriceManagerSetup->hide();
        return;
    }
    if (!FPriceManagerSetup)
        FPriceManagerSetup = new TFPriceManagerSetup(this);
    ui->AGroupSetup->setChecked(true);
    FPriceManagerSetup->show();
    FPriceManagerSetup->raise();
    FPriceManagerSetup->activateWindow();
}

void TFPriceManager::AStoreParamExecute()
{
    if (FPriceManagerParam && FPriceManagerParam->isVisible()) {
        ui->AStoreParam->setChecked(false);
        FPriceManagerParam->hide();
        return;
    }
    if (!FPriceManagerParam)
        FPriceManagerParam = new TFPriceManagerParam(this);
    ui->AStoreParam->setChecked(true);
    FPriceManagerParam->show();
    FPriceManagerParam->raise();
}

void TFPriceManager::refreshParamWindow()
{
    if (FPriceManagerParam && ui->AStoreParam->isChecked())
        FPriceManagerParam->refresh();
}

void TFPriceManager::refreshStore()
{
    reloadStore();
}

void TFPriceManager::DBLBParamListChange()
{
    if (FDSStore->state() == FbDataSet::dsEdit)
        FDSStore->post();
    const QVariant key = ui->DBLBParamList->keyValue();
    m_paramId = key.isNull() ? 0 : key.toLongLong();
    FDSStore->setParam(QStringLiteral("PARAM_ID"), m_paramId);
    if (FDSStore->isActive() && FDSStore->state() == FbDataSet::dsBrowse)
        reloadStore();
    showParamColumns();
}

void TFPriceManager::showParamColumns()
{
    DBGrid *grid = ui->DBStore;
    for (const auto &pair : kParamColumns)
        grid->column(GridColumnIndex(grid, pair.first))->setVisible(m_paramId > 0);
}

void TFPriceManager::paramColumnUpdate(const QString &column, QVariant &value, bool &handled)
{
    // Without a parameter the columns are hidden, and what reaches them changes nothing.
    if (m_paramId < 1) {
        handled = true;
        return;
    }
    QString field = column;
    QVariant stored;
    if (column == QLatin1String("VALUE_NAME")) {
        stored = value.isNull() ? QString() : value.toString();
    } else if (column == QLatin1String("VALUE_SUM")) {
        bool ok = false;
        const double sum = value.toDouble(&ok);
        stored = value.isNull() || !ok ? 0.0 : Money::fromDouble(sum).toDouble();
        value = stored;
    } else {
        field = QStringLiteral("VALUE_CURR_ID");
        stored = value.isNull() || value.toLongLong() <= 0 ? QVariant() : QVariant(value.toLongLong());
    }
    qint64 valueRow = FDSStore->value(QStringLiteral("SP_ID")).toLongLong();
    UpdateWork work(DMMain, QStringLiteral("PRICE_PARAM_VALUE"));
    // A goods item shown on several lines (one per place) may have got its value row through another line.
    if (valueRow <= 0)
        valueRow = work.number(QStringLiteral("SELECT FIRST 1 ID FROM PRICE_STORE_PARAM WHERE STORE_ID = :STORE_ID "
                                              "AND PARAM_ID = :PARAM_ID ORDER BY ID"),
                               {{QStringLiteral("STORE_ID"), FDSStore->value(QStringLiteral("ID"))},
                                {QStringLiteral("PARAM_ID"), m_paramId}});
    qint64 added = 0;
    if (valueRow <= 0) {
        // The goods item has no value of the parameter yet: a new one, sent as an insert.
        added = work.number(QStringLiteral("SELECT GEN_ID(GEN_PRICE_STORE_PARAM_ID, 1) FROM RDB$DATABASE"));
        work.exec(QStringLiteral("INSERT INTO PRICE_STORE_PARAM (ID, STORE_ID, PARAM_ID, %1) VALUES (:ID, "
                                 ":STORE_ID, :PARAM_ID, :VALUE)")
                      .arg(field),
                  {{QStringLiteral("ID"), added},
                   {QStringLiteral("STORE_ID"), FDSStore->value(QStringLiteral("ID"))},
                   {QStringLiteral("PARAM_ID"), m_paramId},
                   {QStringLiteral("VALUE"), stored}});
    } else {
        work.exec(QStringLiteral("UPDATE PRICE_STORE_PARAM SET WILL_DELETE = 0, WAS_UPDATE = 1, %1 = :VALUE "
                                 "WHERE ID = :ID")
                      .arg(field),
                  {{QStringLiteral("ID"), valueRow}, {QStringLiteral("VALUE"), stored}});
    }
    if (!work.commit()) {
        handled = true;
        return;
    }
    // The next column of the same row, before the row is read back, finds the value row.
    FDSStore->setValue(QStringLiteral("SP_ID"), added > 0 ? added : valueRow);
    // The goods row keeps the value the grid gives it; its post marks the goods changed and reads the
    // value row back.
    if (FPriceManagerParam && FPriceManagerParam->isVisible())
        FPriceManagerParam->refresh();
}
