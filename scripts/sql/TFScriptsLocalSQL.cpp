// The scripts window's local console: a select on the program's own database, run only when it prepares as
// one, in the console's read-only transaction, its rows read as the grid needs them; and the tree of the
// local tables with their columns.
#include "scripts/TFScripts.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/ValueListEditor.h"
#include "scripts/sql/SqlConsoleText.h"
#include "scripts/sql/TableImages.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

void TFScripts::BLocalSQLRunClick()
{
    QList<QPair<QString, QString>> variables;
    for (int r = 0; r < ui->VLELocalVars->rows(); ++r)
        variables.append({ui->VLELocalVars->name(r), ui->VLELocalVars->value(r)});
    const QString sql = SqlConsoleText::substitute(ui->SMLocalSQL->text(), variables);
    FbDatabase *db = DMMain->FIBDatabase;
    if (!m_localRead->ensureStarted())
        return;
    // What the text is, before anything else: only a select that takes no locks runs.
    FbStatement probe(db);
    if (!probe.prepare(m_localRead, FbParsedSql::parse(sql).sql)) {
        FbErrorEvent event = FbErrorEvent::forObject(FDSLocalTable, probe.lastError());
        event.senderIsQuery = true;
        event.sql = sql;
        db->reportError(event);
        return;
    }
    if (!probe.isPlainSelect()) {
        LangMessage(LangMessages, QStringLiteral("LocalSelectOnly"), {}, windowTitle(), 48, this);
        return;
    }
    probe.release();
    FDSLocalTable->close(FbDataSet::DiscardPending);
    FDSLocalTable->setSelectSql(sql);
    // A failure has gone to the error report.
    FDSLocalTable->open();
}

void TFScripts::ALocalTableTreeExecute()
{
    QTreeWidget *tree = ui->TVLocalTable;
    tree->clear();
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral(
        "SELECT F.RDB$RELATION_NAME AS TABLE_NAME, F.RDB$FIELD_NAME AS FIELD_NAME FROM RDB$RELATION_FIELDS F "
        "JOIN RDB$RELATIONS R ON F.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND R.RDB$VIEW_BLR IS NULL "
        "AND (R.RDB$SYSTEM_FLAG IS NULL OR R.RDB$SYSTEM_FLAG = 0) ORDER BY 1, F.RDB$FIELD_POSITION"));
    if (!q->exec())
        return;
    const auto image = [](QTreeWidgetItem *node, int kind) {
        node->setData(0, TreeImageRole, kind);
        node->setIcon(0, TableImages().value(kind));
    };
    QList<QTreeWidgetItem *> tables;
    QTreeWidgetItem *table = nullptr;
    for (; !q->eof(); q->next()) {
        const QString name = q->value(0).toString().trimmed();
        if (!table || table->text(0) != name) {
            table = new QTreeWidgetItem(QStringList{name});
            image(table, 0);
            tables << table;
        }
        auto *field = new QTreeWidgetItem(table, QStringList{q->value(1).toString().trimmed()});
        image(field, 3);
    }
    q->close();
    tree->addTopLevelItems(tables);
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

void TFScripts::BLocalVarClearClick()
{
    ui->VLELocalVars->clearRows();
}
