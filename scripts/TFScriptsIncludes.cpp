// The module panel of a PHP file: the scripts it includes, the tables its text uses and the tables of what
// it includes (INCLUDES and TABLE_INFO of its row), and the panel's looks.
#include "scripts/TFScripts.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "scripts/ScriptKinds.h"
#include "scripts/editor/ScriptIncludes.h"
#include "shell/TDMMain.h"
#include "ui_TFScripts.h"

#include <QHash>
#include <QListWidget>
#include <QSet>

namespace {

// The unit description's face while another field has the focus (TColor 11178792).
const QColor kUnitInfoFace(0x28, 0x93, 0xAA);

// Giving the list to the constructor appends the item and makes the list its owner. With enabled
// false the mark still shows but the user cannot change it. Setting the check state makes the list
// emit itemChanged, so the callers hold m_fillingLists meanwhile.
QListWidgetItem *checkItem(QListWidget *list, const QString &name, bool checked, bool enabled)
{
    auto *item = new QListWidgetItem(name, list);
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (enabled)
        flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Only a full check counts. A partial one, the mark of an indirect include, is read as unchecked,
// so indirect includes are not stored as the file's own.
QList<ScriptIncludes::Item> itemsOf(const QListWidget *list)
{
    QList<ScriptIncludes::Item> items;
    for (int i = 0; i < list->count(); ++i)
        items << ScriptIncludes::Item{list->item(i)->text(), list->item(i)->checkState() == Qt::Checked};
    return items;
}

} // namespace

QListWidget *TFScripts::includesList() const
{
    return ui->CLBIncludes;
}

QListWidget *TFScripts::tablesList() const
{
    return ui->CLBTables;
}

QListWidget *TFScripts::includedTablesList() const
{
    return ui->CLBIncTables;
}

// isHidden() is asked rather than isVisible(), so a panel that was not hidden itself still counts
// as shown while its window is not on the screen.
bool TFScripts::modulePanelShown() const
{
    return m_editorId != 0 && !ui->PScriptInfo->isHidden();
}

// The lines come from the scripts of KIND 9, and the row's INCLUDES only decides their marks. A
// name in INCLUDES with no such script gets no line, and so drops out at the next SaveIncludes().
void TFScripts::LoadIncludes()
{
    m_fillingLists = true;
    ui->CLBIncludes->clear();
    const QList<ScriptIncludes::Item> listed =
        ScriptIncludes::parse(FDSScripts->isActive() ? FDSScripts->asString(QStringLiteral("INCLUDES")) : QString());
    // DMMain's query is shared, LoadTables() uses it too, so it is closed before returning. A
    // failed query leaves the list empty.
    FbQuery &q = *DMMain->QSelect;
    q.setSql(QStringLiteral("SELECT NAME FROM SCRIPTS WHERE KIND = 9 ORDER BY ABSINDEX"));
    if (q.exec())
        for (; !q.eof(); q.next()) {
            const QString name = q.value(0).toString();
            checkItem(ui->CLBIncludes, name, ScriptIncludes::marks(listed, name, true), true);
        }
    q.close();
    m_fillingLists = false;
}

// Rebuilds the marks and both table lists in steps that depend on each other: old indirect marks
// are reset, the checked includes are followed through the other scripts, what is reached is
// marked, and its tables are gathered. It changes only the widgets; SaveIncludes() and
// SaveTables() write the row.
void TFScripts::LoadTables()
{
    m_fillingLists = true;
    // Indirect includes shown before come back as plain unchecked ones.
    for (int i = 0; i < ui->CLBIncludes->count(); ++i) {
        QListWidgetItem *item = ui->CLBIncludes->item(i);
        item->setFlags(item->flags() | Qt::ItemIsEnabled);
        if (item->checkState() == Qt::PartiallyChecked)
            item->setCheckState(Qt::Unchecked);
    }
    const QString own = FDSScripts->isActive() ? FDSScripts->asString(QStringLiteral("NAME")) : QString();
    // Name to INCLUDES and TABLE_INFO, read with one query so that following the includes needs no
    // further ones. When two rows share a name, the first one read wins.
    QHash<QString, QPair<QString, QString>> scripts;
    FbQuery &q = *DMMain->QSelect;
    q.setSql(QStringLiteral("SELECT NAME, INCLUDES, TABLE_INFO FROM SCRIPTS WHERE KIND = 9"));
    if (q.exec())
        for (; !q.eof(); q.next())
            if (!scripts.contains(q.value(0).toString()))
                scripts.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString()});
    q.close();
    // A snapshot taken before indirect includes are marked below; the lookup formats it in place
    // of the file's own row.
    const QList<ScriptIncludes::Item> ownIncludes = itemsOf(ui->CLBIncludes);
    QStringList checked;
    for (const ScriptIncludes::Item &i : ownIncludes)
        if (i.checked)
            checked << i.name;
    const QStringList collected = ScriptIncludes::collectIncludes(
        checked,
        [&](const QString &name) {
            // The file's own list is the one on the screen, not what its row held before.
            return name == own ? ScriptIncludes::format(ownIncludes) : scripts.value(name).first;
        },
        own);
    ui->CLBIncTables->clear();
    QSet<QString> incTables;
    for (const QString &name : collected) {
        const QList<QListWidgetItem *> found = ui->CLBIncludes->findItems(name, Qt::MatchExactly);
        for (QListWidgetItem *item : found) {
            // A direct include keeps its full check and stays clickable even when it is also
            // reached through another script. If B is checked here and B includes C, then B stays
            // as it is, while C turns partial and disabled.
            if (item->checkState() != Qt::Checked) {
                item->setCheckState(Qt::PartiallyChecked);
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            }
        }
        for (const ScriptIncludes::Item &t : ScriptIncludes::parse(scripts.value(name).second)) {
            // The first script to name a table decides its mark. If one lists a table unchecked
            // and a later one lists it checked, it shows once, unchecked.
            if (incTables.contains(t.name))
                continue;
            incTables.insert(t.name);
            checkItem(ui->CLBIncTables, t.name, t.checked, false);
        }
    }
    ui->CLBTables->clear();
    // The own tables come from the text on the screen, so unsaved edits count; the stored
    // TABLE_INFO goes in beside it.
    const QString tableInfo = FDSScripts->isActive() ? FDSScripts->asString(QStringLiteral("TABLE_INFO")) : QString();
    for (const ScriptIncludes::Item &t : ScriptIncludes::tableList(m_editorId ? ui->SyntaxMemo->text() : QString(),
                                                                   tableInfo))
        checkItem(ui->CLBTables, t.name, t.checked, true);
    m_fillingLists = false;
}

// An unchanged value is not written, so calling this often costs no extra posts. SaveTables() does
// the same for its field.
void TFScripts::SaveIncludes()
{
    if (!FDSScripts->isActive() || FDSScripts->isEmpty())
        return;
    const QString value = ScriptIncludes::format(itemsOf(ui->CLBIncludes));
    if (FDSScripts->asString(QStringLiteral("INCLUDES")) == value)
        return;
    FDSScripts->setValue(QStringLiteral("INCLUDES"), value);
    FDSScripts->post();
}

void TFScripts::SaveTables()
{
    if (!FDSScripts->isActive() || FDSScripts->isEmpty())
        return;
    // The tables of the included scripts stay theirs.
    const QString value = ScriptIncludes::format(itemsOf(ui->CLBTables));
    if (FDSScripts->asString(QStringLiteral("TABLE_INFO")) == value)
        return;
    FDSScripts->setValue(QStringLiteral("TABLE_INFO"), value);
    FDSScripts->post();
}

// The save methods write into whichever row the dataset stands on, so nothing is stored unless the
// current id is the editor's. LoadTables() goes first because both saves read the lists it has
// just brought up to date.
void TFScripts::storeIncludesAndTables()
{
    if (!modulePanelShown() || currentId() != m_editorId)
        return;
    LoadTables();
    SaveIncludes();
    SaveTables();
}

// Reads the cache box and the focus as they are at the moment and watches neither, so it has to be
// called again when one of them changes.
void TFScripts::applyModuleLooks()
{
    const bool cache = ui->DBCBCacheOn->isChecked();
    ui->CLBTables->setEnabled(cache);
    ui->DBNECacheTimeout->setEnabled(cache);
    const auto look = [](QLineEdit *edit, const QColor &face, const QColor &text, bool bold) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, face);
        p.setColor(QPalette::Text, text);
        edit->setPalette(p);
        QFont f = edit->font();
        f.setBold(bold);
        edit->setFont(f);
    };
    // Taken from the style, not from the edits: their own palettes were overwritten by earlier
    // calls and no longer hold the normal colours.
    const QPalette standard = style()->standardPalette();
    if (ui->DBEUnitInfo->hasFocus())
        look(ui->DBEUnitInfo, standard.color(QPalette::Base), standard.color(QPalette::Text), false);
    else
        look(ui->DBEUnitInfo, kUnitInfoFace, Qt::white, true);
    if (ui->DBEParamInfo->hasFocus())
        look(ui->DBEParamInfo, standard.color(QPalette::Base), standard.color(QPalette::Text), false);
    else
        look(ui->DBEParamInfo, standard.color(QPalette::ToolTipBase), Qt::red, false);
}

// Ticks are carried over by caption, and only when the list's chosen property is set; otherwise
// the sheets come back unticked for showPagePanel() to mark. A ticked sheet that is no longer in
// StyleList loses its tick.
void TFScripts::fillStyleList()
{
    QSet<QString> checked;
    for (int i = 0; i < ui->CBStyles->count(); ++i)
        if (ui->CBStyles->item(i)->checkState() == Qt::Checked)
            checked.insert(ui->CBStyles->item(i)->text());
    const bool chosen = ui->CBStyles->property("chosen").toBool();
    // Filled here, not picked by the user.
    const bool filling = m_fillingLists;
    m_fillingLists = true;
    ui->CBStyles->clear();
    for (const QString &sheet : StyleList) {
        auto *item = new QListWidgetItem(sheet, ui->CBStyles);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(chosen && checked.contains(sheet) ? Qt::Checked : Qt::Unchecked);
    }
    // Put back as found instead of set to false, so a fill that was already under way stays
    // guarded.
    m_fillingLists = filling;
}

void TFScripts::showPagePanel(QTreeWidgetItem *node, int kind, int level)
{
    const bool page = kind == ScriptKinds::HtmlPage && level > 3;
    ui->GBAutoStyle->setVisible(page);
    // Once the list counts as chosen, its ticks are left alone when another page is shown.
    if (!page || ui->CBStyles->property("chosen").toBool())
        return;
    // The slash keeps similar template names apart: a page under main ticks main/a.css but not
    // main2/a.css.
    const QString templ = node && node->parent() ? node->parent()->text(0) + QLatin1Char('/') : QString();
    m_fillingLists = true;
    for (int i = 0; i < ui->CBStyles->count(); ++i)
        ui->CBStyles->item(i)->setCheckState(ui->CBStyles->item(i)->text().startsWith(templ) ? Qt::Checked
                                                                                           : Qt::Unchecked);
    m_fillingLists = false;
}
