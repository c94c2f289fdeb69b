/*
 * Connects a window's report picker and start action to a list dataset, and runs the chosen report
 * over a set of ids. The list must be opened with openList() before a run, since that sets the
 * user and gives the current row. A run writes the ids to SELECT_ITEMS, reads the list again,
 * loads the template stored in the current row, sets its variables and shows the preview. Two
 * flags guard against re-entry: m_running during the writing of ids, m_moving while the list
 * updates the picker. Design variables travel apart from this, through sources shared by the whole
 * process.
 */
#include "shell/ReportRun.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/report/Report.h"
#include "platform/ui/ModalLayer.h"
#include "platform/report/ReportStorage.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/RowLoop.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QWidget>

#include <optional>

namespace {

// The report layer's dialogs take the program's language sets.
[[maybe_unused]] const bool languageHooked = [] {
    // This runs while static objects are initialised, so the language is asked for inside the
    // lambda, when it is called, and not here.
    Report::setLanguage(
        [](QWidget *dialog, QStringList &messages) { LoadLanguageSet(dialog, messages, MainServices::language()); },
        [](const QStringList &messages, const QString &key) { return LangText(messages, key); });
    return true;
}();

QMap<int, ReportRun::VariableSource> &designSources()
{
    // A static inside the function exists from its first use, so a source can be added even during
    // static initialisation of another unit.
    static QMap<int, ReportRun::VariableSource> sources;
    return sources;
}

} // namespace

ReportRun::ReportRun(const Parts &parts) : QObject(parts.window), m_parts(parts)
{
    setObjectName(QStringLiteral("ReportRun"));
    FDSReport = NewDataSet(parts.window, "FDSReport", {.select = listSql()});
    frxReport = new Report(this);
    frxReport->setObjectName(QStringLiteral("frxReport"));
    frxReport->setDatabase(DMMain ? DMMain->FIBDatabase : nullptr);
    if (m_parts.picker) {
        m_parts.picker->setListDataSet(FDSReport);
        m_parts.picker->setKeyField(QStringLiteral("ID"));
        m_parts.picker->setListField(QStringLiteral("TAB_NAME"));
        connect(m_parts.picker, &DBLookupComboBox::keyValueChanged, this, [this](const QVariant &key) {
            // The picker moves the list only when the user changes it; m_moving is set when the
            // change came from the list itself, which would otherwise send it back.
            if (!m_moving && FDSReport->isActive())
                FDSReport->locate(QStringLiteral("ID"), {key});
        });
    }
    connect(FDSReport, &FbDataSet::afterScroll, this, &ReportRun::listMoved);
    connect(FDSReport, &FbDataSet::opened, this, &ReportRun::listMoved);
    connect(FDSReport, &FbDataSet::closed, this, &ReportRun::listMoved);
    if (m_parts.progress)
        m_parts.progress->hide();
    // Nothing is open yet, so this first call disables the start action and empties the picker.
    listMoved();
}

QString ReportRun::listSql()
{
    // The group is looked up inside the query, so :USER_ID is the sole parameter. The
    // V_REPORT_ACCESS condition is not tied to R.ID: one matching row there opens every report to
    // the user. A report at TLEVEL 2 gets four blanks before its "- ".
    const QString group = QStringLiteral("(SELECT U.GROUP_ID FROM CUT_USER_SHOP U WHERE U.ID = :USER_ID)");
    return QStringLiteral(
               "SELECT R.ID, R.NAME, R.FOLDER, R.REPORT_FILE, "
               "LPAD('', COALESCE(R.TLEVEL, 0) * 2) || CASE WHEN COALESCE(R.FOLDER, 0) = 1 THEN R.NAME || ':' "
               "ELSE '- ' || R.NAME END AS TAB_NAME "
               "FROM CUT_REPORT R "
               "WHERE COALESCE(R.FOLDER, 0) = 1 "
               "OR EXISTS (SELECT 1 FROM CUT_REPORT_RIGHT RR WHERE RR.REPORT_ID = R.ID "
               "AND (RR.USER_ID = :USER_ID OR RR.GROUP_ID = %1)) "
               "OR EXISTS (SELECT 1 FROM V_REPORT_ACCESS A WHERE A.USER_ID = :USER_ID OR A.GROUP_ID = %1) "
               "ORDER BY R.ABSINDEX, R.ID")
        .arg(group);
}

bool ReportRun::openList(int userId, const QVariant &reportId)
{
    FDSReport->close();
    FDSReport->setParam(QStringLiteral("USER_ID"), userId);
    if (!FDSReport->open())
        return false;
    bool ok = false;
    const qint64 id = reportId.toLongLong(&ok);
    // An empty or non-numeric id, or one no longer in the list, falls back to the first row.
    if (!ok || !FDSReport->locate(QStringLiteral("ID"), {id}))
        FDSReport->first();
    // Sets the action and picker from the final row, whether or not the moves above gave a signal.
    listMoved();
    return true;
}

QVariant ReportRun::currentReportId() const
{
    return FDSReport->isActive() && !FDSReport->isEmpty() ? FDSReport->value(QStringLiteral("ID")) : QVariant();
}

void ReportRun::listMoved()
{
    const bool rows = FDSReport->isActive() && !FDSReport->isEmpty();
    // A folder is a heading in the list and has no run, so the action is off on it.
    if (m_parts.start)
        m_parts.start->setEnabled(rows && FDSReport->asInt(QStringLiteral("FOLDER")) != 1);
    if (m_parts.picker) {
        // The flag is restored at the end of the block, after the picker has taken the key.
        const QScopedValueRollback<bool> moving(m_moving, true);
        m_parts.picker->setKeyValue(rows ? FDSReport->value(QStringLiteral("ID")) : QVariant());
    }
}

QList<qint64> ReportRun::selectedIds(DBGrid *grid, bool currentWhenNone)
{
    QList<qint64> ids;
    FbDataSet *d = grid ? grid->dataSet() : nullptr;
    if (!d || !d->isActive() || d->isEmpty())
        return ids;
    const int field = d->fieldIndex(QStringLiteral("ID"));
    if (field < 0)
        return ids;
    const QList<FbDataSet::Bookmark> rows = grid->selectedRows();
    for (const FbDataSet::Bookmark b : rows) {
        const int row = d->rowOfBookmark(b);
        // Selected rows whose bookmark no longer leads to a row are skipped.
        if (row >= 0)
            ids << d->valueAt(row, field).toLongLong();
    }
    // The test is on the selection, not on the ids found: if rows were selected but all have gone,
    // the result stays empty and the current row is not used in their place.
    if (rows.isEmpty() && currentWhenNone)
        ids << d->value(QStringLiteral("ID")).toLongLong();
    return ids;
}

QString ReportRun::quoted(const QString &text)
{
    QString t = text;
    // Inner quotes are doubled, so O'Neil becomes 'O''Neil' and the literal does not end early.
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString ReportRun::softVersion()
{
    MainServices *main = MainServices::instance();
    return quoted(main ? main->mainCaption() : QString());
}

bool ReportRun::fillSelectItems(const QList<qint64> &ids)
{
    RowProgress shown(m_parts.bar, int(ids.size()), MainServices::instance());
    // The delete runs on the shared auto-commit query, apart from the work that holds the inserts.
    // It is closed before the result is checked, so a failure does not leave it open.
    FbQuery *clear = DMMain->QAutoCommit;
    clear->setSql(QStringLiteral("DELETE FROM select_items"));
    const bool cleared = clear->exec();
    clear->close();
    if (!cleared)
        return false;
    UpdateWork work(DMMain, QStringLiteral("SELECT_ITEMS"));
    FbQuery *insert = work.prepare(QStringLiteral("INSERT INTO select_items (id) VALUES (:ID)"));
    // The first failed insert makes work.ok() false and ends the loop; the commit below then gives
    // the overall result.
    for (int i = 0; i < ids.size() && work.ok(); ++i) {
        work.run(insert, {{QStringLiteral("ID"), ids.at(i)}});
        shown.step(i);
    }
    return work.commit();
}

bool ReportRun::run(const QList<qint64> &ids, const ReportVariables &variables, DBGrid *grid)
{
    if (m_running || !FDSReport->isActive() || FDSReport->isEmpty() || FDSReport->asInt(QStringLiteral("FOLDER")) == 1)
        return false;
    bool filled = false;
    {
        // This block limits the running flag and the frozen rows to the writing of ids. Both are
        // released before the list is read again and the preview opens, also when the filling
        // fails.
        const QScopedValueRollback<bool> running(m_running, true);
        std::optional<FrozenRows> frozen;
        if (grid && grid->dataSet() && grid->dataSet()->isActive())
            frozen.emplace(grid->dataSet());
        filled = fillSelectItems(ids);
    }
    if (!filled)
        return false;
    // The reference copy may have changed since the list was read.
    const QVariant current = currentReportId();
    // The user is taken from the parameter of the last openList(), so the list is read again with
    // the same rights.
    const QVariant user = FDSReport->param(QStringLiteral("USER_ID"));
    // openList() goes to the first row when the report has gone, so the ids are compared;
    // otherwise a different report would run unnoticed.
    if (!openList(user.toInt(), current) || currentReportId() != current)
        return false;
    QWidget *window = m_parts.window;
    if (!loadStored(frxReport, FDSReport->asString(QStringLiteral("REPORT_FILE")),
                    FDSReport->asString(QStringLiteral("NAME")), window))
        return false;
    for (const auto &[name, value] : variables)
        frxReport->setVariable(name, value);
    frxReport->setVariable(QStringLiteral("soft_version"), softVersion());
    frxReport->setOutlineVisible(true);
    return frxReport->showReport(window);
}

bool ReportRun::loadStored(Report *report, const QString &stored, const QString &name, QWidget *window)
{
    report->setFileName(name);
    QByteArray bytes;
    ReportError error;
    if (!ReportStorage::decode(stored, &bytes)) {
        // Text that cannot be decoded clears the report, so the template of an earlier run does
        // not remain in it.
        report->clear();
        error = ReportError::make(QStringLiteral("ReportFileBroken"));
    } else if (report->loadFromBytes(bytes, &error)) {
        return true;
    }
    report->showError(window, error);
    return false;
}

void ReportRun::addDesignSource(int rank, VariableSource source)
{
    // A rank holds one source: adding another under the same rank replaces the former.
    designSources().insert(rank, std::move(source));
}

ReportVariables ReportRun::designVariables()
{
    ReportVariables out;
    // QMap iterates in ascending key order, so the source of rank 1 is asked before that of rank
    // 5, whatever the order of adding.
    for (const VariableSource &source : designSources())
        out += source();
    return out;
}
