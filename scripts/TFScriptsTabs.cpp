// The scripts window's file tabs: tab 0 shows the file selected in the tree, the others the files given a
// tab of their own; "Scripts.ini" in the shop folder keeps their paths from one showing to the next.
#include "scripts/TFScripts.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "scripts/ScriptImages.h"
#include "scripts/ScriptKinds.h"
#include "scripts/ScriptsTreeFill.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "ui_TFScripts.h"

#include <QFile>
#include <QSaveFile>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// The first line of the file stands for the browse tab.
const QString kHomeLine = QStringLiteral("home_special");

QString tabsFile()
{
    MainServices *main = MainServices::instance();
    // Empty without MainServices; loadTabs and saveTabs then do nothing.
    return main ? main->shopFolder() + QStringLiteral("Scripts.ini") : QString();
}

} // namespace

void TFScripts::setTabImage(int index, int kind)
{
    TCFiles->setTabIcon(index, ScriptImage(kind));
}

void TFScripts::resetTabs()
{
    // Adding and removing tabs can change the current one; the flag makes TCFilesChange load
    // nothing while the bar and OpenTabPaths are out of step. Outside such blocks OpenTabPaths[i]
    // is the path of tab i.
    m_tabsChanging = true;
    while (TCFiles->count() > 0)
        TCFiles->removeTab(TCFiles->count() - 1);
    TCFiles->addTab(QString());
    setTabImage(0, ScriptKinds::EmptyTab);
    OpenTabPaths = {QString()};
    m_tabsChanging = false;
}

void TFScripts::showInTabs(const QString &path, const QString &caption, int kind)
{
    m_tabsChanging = true;
    // The search starts at 1 to pass over the browse tab and gives -1 when the file has no tab. A
    // file with its own tab leaves tab 0 as it was.
    const int own = int(OpenTabPaths.indexOf(path, 1));
    if (own > 0 && !path.isEmpty()) {
        TCFiles->setCurrentIndex(own);
    } else {
        OpenTabPaths[0] = path;
        TCFiles->setTabText(0, caption);
        setTabImage(0, kind);
        TCFiles->setCurrentIndex(0);
    }
    m_tabsChanging = false;
}

void TFScripts::loadTabs()
{
    QString text;
    const QString file = tabsFile();
    if (file.isEmpty() || !QFile::exists(file) || !LoadStringFromFile(file, text))
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Trimming also takes off the "\r" of Windows line ends, which would keep the path from
    // matching.
    for (QString &line : lines)
        line = line.trimmed();
    m_tabsChanging = true;
    for (int i = 1; i < lines.size(); ++i) {
        const QString &path = lines[i];
        if (path.isEmpty())
            continue;
        // A tab whose file is gone from the tree stays, captioned by its path, and selects nothing.
        QString caption = path.section(QLatin1Char('/'), -1);
        int kind = ScriptKinds::EmptyTab;
        // If several rows share the path, the one with the lowest ABSINDEX gives the name and
        // picture.
        DMMain->QSelect->setSql(QStringLiteral("SELECT NAME, KIND FROM SCRIPTS WHERE PATH = :PATH ORDER BY ABSINDEX"));
        DMMain->QSelect->setParam(QStringLiteral("PATH"), path);
        if (DMMain->QSelect->exec() && !DMMain->QSelect->eof()) {
            caption = DMMain->QSelect->asString(QStringLiteral("NAME"));
            kind = DMMain->QSelect->asInt(QStringLiteral("KIND"));
        }
        DMMain->QSelect->close();
        OpenTabPaths << path;
        setTabImage(TCFiles->addTab(caption), kind);
    }
    m_tabsChanging = false;
    TCFiles->setCurrentIndex(0);
}

void TFScripts::saveTabs()
{
    const QString file = tabsFile();
    if (file.isEmpty())
        return;
    QStringList lines = OpenTabPaths;
    if (lines.isEmpty())
        lines << QString();
    // The browse tab's path is not kept: with "/a.php" in tab 0 and "/b.css" in tab 1, the file
    // gets home_special and "/b.css". The last line end gives an empty line, which loadTabs skips.
    lines[0] = kHomeLine;
    SaveStringToFile(file, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TFScripts::AFileTabAddExecute()
{
    if (!action("AFileTabAdd")->isEnabled() || TCFiles->currentIndex() != 0 || m_editorId == 0)
        return;
    const QString path = FDSScripts->asString(QStringLiteral("PATH"));
    // A file gets at most one tab of its own, and a tab without a path could not find its file
    // again.
    if (path.isEmpty() || OpenTabPaths.indexOf(path, 1) > 0)
        return;
    m_tabsChanging = true;
    OpenTabPaths << path;
    const int tab = TCFiles->addTab(TCFiles->tabText(0));
    setTabImage(tab, FDSScripts->asInt(QStringLiteral("KIND")));
    // Under the flag, so the file already in the editor is not loaded anew.
    TCFiles->setCurrentIndex(tab);
    m_tabsChanging = false;
    action("AFileTabAdd")->setEnabled(false);
    action("AFileTabClose")->setEnabled(true);
}

void TFScripts::AFileTabCloseExecute()
{
    const int tab = TCFiles->currentIndex();
    // Covers the browse tab, which cannot be closed, and -1 for no tab.
    if (tab <= 0)
        return;
    m_tabsChanging = true;
    TCFiles->removeTab(tab);
    OpenTabPaths.removeAt(tab);
    m_tabsChanging = false;
    TCFiles->setCurrentIndex(tab - 1);
    // removeTab may have made this tab current already, and then setCurrentIndex signals nothing,
    // so the handler is called directly. With tabs 0 to 2, closing tab 2 shows tab 1.
    TCFilesChange(tab - 1);
}

void TFScripts::TCFilesChange(int index)
{
    action("AFileTabClose")->setEnabled(index > 0);
    if (m_tabsChanging || index < 0 || index >= OpenTabPaths.size())
        return;
    const QString path = OpenTabPaths[index];
    // Stays 0 for an empty path, as on a browse tab without a file, and for a path not in SCRIPTS;
    // the editor is then cleared.
    qint64 id = 0;
    if (!path.isEmpty()) {
        DMMain->QSelect->setSql(QStringLiteral("SELECT ID FROM SCRIPTS WHERE PATH = :PATH ORDER BY ABSINDEX"));
        DMMain->QSelect->setParam(QStringLiteral("PATH"), path);
        if (DMMain->QSelect->exec() && !DMMain->QSelect->eof())
            id = DMMain->QSelect->value(QStringLiteral("ID")).toLongLong();
        DMMain->QSelect->close();
    }
    QTreeWidgetItem *node = id ? ScriptsTreeFill::findId(ui->TVScripts, id) : nullptr;
    if (!node) {
        // Runs while the editor still holds the file being left; clearEditor comes after it.
        SyntaxMemoExit();
        clearEditor();
        showModulePanel(-1, 0);
        return;
    }
    if (node == ui->TVScripts->currentItem())
        TVScriptsChange();
    else
        ui->TVScripts->setCurrentItem(node);
}
