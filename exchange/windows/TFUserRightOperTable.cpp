/*
 * Edits one row that links a server table to a local table and a field list, through the data
 * source given to setDataSource. Each showing rebuilds the list of local tables from the database
 * catalogue and may already write LOCAL_TABLE into the row, before the user touches anything. OK
 * and Cancel only set the result, so keeping or dropping that change is up to the caller.
 */
#include "exchange/windows/TFUserRightOperTable.h"

#include "exchange/TableAnswer.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DataSource.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "ui_TFUserRightOperTable.h"

TFUserRightOperTable *FUserRightOperTable = nullptr;

TFUserRightOperTable::TFUserRightOperTable(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFUserRightOperTable>())
{
    ui->setupUi(this);
    connect(ui->BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFUserRightOperTable::~TFUserRightOperTable()
{
    if (FUserRightOperTable == this)
        FUserRightOperTable = nullptr;
}

void TFUserRightOperTable::setDataSource(DataSource *tables)
{
    m_tables = tables;
    ui->DBEServerTable->setDataSource(tables);
    ui->DBEServerTable->setDataField(QStringLiteral("SERVER_TABLE"));
    ui->DBCBLocalTable->setDataSource(tables);
    ui->DBCBLocalTable->setDataField(QStringLiteral("LOCAL_TABLE"));
    ui->DBEFieldsList->setDataSource(tables);
    ui->DBEFieldsList->setDataField(QStringLiteral("FIELDS_LIST"));
}

QStringList TFUserRightOperTable::LocalTableNames()
{
    QStringList names;
    FbQuery *q = DMMain->QSelect;
    // A null system flag counts as a user table, and a relation with a view definition is left
    // out.
    q->setSql(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                             "AND RDB$VIEW_BLR IS NULL ORDER BY RDB$RELATION_NAME"));
    if (q->exec()) {
        // Catalogue names may come padded and in upper case, so "ORDERS   " becomes "orders", the
        // form showEvent compares with. A failed query gives an empty list.
        for (; !q->eof(); q->next())
            names << q->value(0).toString().trimmed().toLower();
    }
    q->close();
    return names;
}

void TFUserRightOperTable::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QStringList names = LocalTableNames();
    FbDataSet *d = m_tables ? m_tables->dataSet() : nullptr;
    const QString current = d ? d->asString(QStringLiteral("LOCAL_TABLE")).trimmed().toLower() : QString();
    // A row upload names the view its rows come from: that choice stays. A table the local database does
    // not have becomes its first table.
    if (!current.isEmpty() && !names.contains(current) && TableAnswer::isLocalTable(DMMain->FIBDatabase, current))
        names.prepend(current);
    ui->DBCBLocalTable->clearLists();
    for (const QString &name : names)
        ui->DBCBLocalTable->addEntry(name, name);
    // Without a data set, or with no names found, the row keeps its value.
    if (d && !names.isEmpty()) {
        ui->DBCBLocalTable->setValue(names.contains(current) ? current : names.first());
        // The raw field is compared, so a stored "ORDERS" is rewritten as "orders", while an exact
        // match leaves the row untouched.
        if (d->asString(QStringLiteral("LOCAL_TABLE")) != ui->DBCBLocalTable->value().toString())
            ui->DBCBLocalTable->writeValue();
    }
    ui->DBEServerTable->setFocus();
}
