#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class DBGrid;
class DBLookupComboBox;
class FbDataSet;
class QAction;
class QProgressBar;
class QWidget;
class Report;

// A report variable as the run sets it: its name and its value as an expression (a text in quotes).
using ReportVariables = QList<QPair<QString, QString>>;

// The report list and the run of the windows that run reports over the rows the user selected (goods,
// orders, clients). Each such window makes one on its form with its own parts:
//
//     m_reports = new ReportRun({this, ui->DBLBReport, ui->AReportStart, ui->PProgress, ui->QPBProgress});
//     ...after each reference fetch: m_reports->openList(userId, m_reportKey);
//     void TFOrderManager::AReportStartExecute()
//     {
//         m_reports->run(ReportRun::selectedIds(ui->DBOrders, false), ui->DBOrders,
//                        {{"order_id", ...}, {"version_id", ...}, {"client_id", ...}});
//     }
//
// The list (FDSReport, a dataset of the window) holds the reports of CUT_REPORT the user may run and every
// folder; the picker shows its TAB_NAME and moves the list; the start action is enabled on a report. A run
// hands the ids to the template through SELECT_ITEMS, in the order given, sets the variables and
// soft_version and shows the preview with its outline.
class ReportRun : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QWidget *window = nullptr;
        DBLookupComboBox *picker = nullptr; // DBLBReport
        QAction *start = nullptr;           // AReportStart
        QWidget *progress = nullptr;        // the progress panel, the bar's parent: shown while SELECT_ITEMS fills
        QProgressBar *bar = nullptr;
    };

    explicit ReportRun(const Parts &parts);

    FbDataSet *FDSReport;
    Report *frxReport;

    // The list's select: ID, NAME, FOLDER, REPORT_FILE and TAB_NAME (the name indented by two blanks a level,
    // a folder's followed by ":", a report's after "- ") of the folders and of the reports the user :USER_ID
    // may run (a right of his own or of his group, or full access of either), by ABSINDEX.
    static QString listSql();

    // Opens the list again for the user and goes to the row of that id (else the first one).
    bool openList(int userId, const QVariant &reportId = {});
    // The id of the list's current row (the window's Shop.ini Report).
    QVariant currentReportId() const;
    // While SELECT_ITEMS fills (the window refuses to close).
    bool isRunning() const { return m_running; }

    // The run over the ids, with the window's variables; the grid's rows, when given, are held still meanwhile.
    // False when nothing was shown (no report, SELECT_ITEMS not written, a template that cannot be read or
    // run: each says so).
    bool run(const QList<qint64> &ids, const ReportVariables &variables, DBGrid *grid = nullptr);

    // SELECT_ITEMS emptied, then the ids in their order, in one transaction, the bar moved (and the window
    // painted) at every tenth id; false when a statement failed (reported to the database's error event).
    bool fillSelectItems(const QList<qint64> &ids);

    // The ids (field ID) of the grid's selected rows in their order; with none selected, the current row's
    // when asked for, else none.
    static QList<qint64> selectedIds(DBGrid *grid, bool currentWhenNone);
    // A text as a literal of the report's expressions.
    static QString quoted(const QString &text);
    // The product name and the full version, as the main window's caption shows them, quoted.
    static QString softVersion();

    // Turns a stored template (REPORT_FILE) into the report, named by the name; false with the error shown
    // over the window (a text that is no Base64 is "ReportFileBroken", and the report is left empty).
    static bool loadStored(Report *report, const QString &stored, const QString &name, QWidget *window);

    // What the windows that run reports give the designer while they show: their current topic, order,
    // version or client. Sources are asked in their rank's order, so a later one's value wins.
    using VariableSource = std::function<ReportVariables()>;
    static void addDesignSource(int rank, VariableSource source);
    static ReportVariables designVariables();

private:
    void listMoved();

    Parts m_parts;
    bool m_running = false;
    bool m_moving = false;
};
