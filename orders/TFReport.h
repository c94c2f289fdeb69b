#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class QTreeWidgetItem;
class Report;

namespace Ui {
class TFReport;
}

// The shop's report templates, a tree of reports and folders, with the staff groups and users who may run
// each report: the checked-out set GET_REPORT / PUT_REPORT. Templates are designed in the report layer's
// designer, whose save command writes the template into the tree's row, and travel as files through
// import and export. The windows that run reports read the server's copy (CUT_REPORT) once the set is back.
class TFReport : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFReport(QWidget *parent = nullptr);
    ~TFReport() override;

    FbDataSet *FDSReport;
    FbDataSet *FDSReportGroup;
    FbDataSet *FDSReportUser;
    DataSource *DSReport;
    DataSource *DSReportGroup;
    DataSource *DSReportUser;
    // The report component the designer works on; import and export run the dialogs ODFile and SDFile.
    Report *frxReport;

    QAction *action(const QString &name) const;

    void ASavePosOrderExecute();
    void AReportAddExecute();
    void AReportAddSubExecute();
    void AReportEditExecute();
    void TVReportEdited(QTreeWidgetItem *node);
    void AReportDelExecute();
    void AReportUpExecute();
    void AReportDownExecute();
    void AReportFolderExecute();
    void TVReportChange(QTreeWidgetItem *node);
    void AReportShowExecute();
    // The designer's save command: the designed template goes into the report's row.
    void frxDesignerSaveReport(bool *done);
    void AReportImportExecute();
    void AReportExportExecute();
    void DBReportGroupCellClick(int row);
    void DBReportUserCellClick(int row);

protected:
    void CheckedOut() override;
    bool SaveLocally() override;

private:
    void addReport(bool asChild);
    void updateActions();
    // Writes a template's stored text into the current row; false when it could not be posted.
    bool storeFile(const QString &stored);

    std::unique_ptr<Ui::TFReport> ui;
    bool m_filling = false;
    // The row the designer works on.
    qint64 m_designedId = 0;
};

extern TFReport *FReport;
