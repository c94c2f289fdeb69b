#pragma once

#include "platform/report/ReportTemplate.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class Report;
class SyntaxEditor;

// What the designer has chosen: the page, a band, or a text object of a band.
struct ReportSelection
{
    int band = -1;
    int object = -1;
    bool isPage() const { return band < 0; }
    bool isBand() const { return band >= 0 && object < 0; }
    bool isObject() const { return band >= 0 && object >= 0; }
    bool operator==(const ReportSelection &) const = default;
};

// The bands of a template one below the other, with their objects; a click chooses, a drag moves an
// object (its lower right corner sizes it).
class ReportDesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit ReportDesignCanvas(QWidget *parent = nullptr);
    void setTemplate(ReportTemplate *report);
    void setSelection(const ReportSelection &selection);
    ReportSelection selection() const { return m_selection; }
    double pixelsPerMm() const;
    // Where a band's area starts on the canvas.
    QRectF bandArea(int band) const;
    QRectF objectRect(int band, int object) const;
    QSize sizeHint() const override;
    void refresh();
    // How the bands' kinds are named on their caption strips.
    void setKindNames(const QHash<int, QString> &names) { m_kindNames = names; }

signals:
    void chosen(const ReportSelection &selection);
    // An object was moved or sized by the mouse.
    void objectChanged(int band, int object);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ReportSelection hit(const QPointF &point, bool *corner) const;

    ReportTemplate *m_report = nullptr;
    QHash<int, QString> m_kindNames;
    ReportSelection m_selection;
    bool m_dragging = false;
    bool m_sizing = false;
    QPointF m_grab;
    QRectF m_start;
};

// The modal designer (form FReportDesigner): the bands and their text objects with their properties, the
// queries in the syntax editor with their fields, the variables, a preview, and a save command that hands
// the template to the report and raises its save event.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(Report *report, QWidget *parent = nullptr);

    const ReportTemplate &workingTemplate() const { return m_template; }
    bool isModified() const { return m_modified; }
    ReportSelection selection() const { return m_selection; }
    void select(const ReportSelection &selection);
    QAction *action(const QString &name) const;

    // The commands, as the tool bar runs them.
    void addBand(ReportBandKind kind);
    void addText(const QString &text = {});
    void deleteSelected();
    void moveBand(int by);
    void addDataSet();
    void deleteDataSet();
    void addVariable();
    void deleteVariable();
    // The fields of the chosen query, as it would run; false with its error shown in the status line.
    bool refreshFields();
    // A property of the selection by its name ("left", "text", "height", "condition"...), as the property
    // list takes it; false for a value it refuses.
    bool setProperty(const QString &name, const QString &value);
    QString property(const QString &name) const;
    // The query of that name: its text.
    void setDataSetSql(int index, const QString &sql);
    void chooseDataSet(int index);
    QString statusText() const;

    void ADesignSaveExecute();
    void ADesignPreviewExecute();

    QStringList LangMessages;

    // Closes; with unsaved changes only after asking (Yes saves first, Cancel stays).
    void reject() override;

private:
    QAction *makeAction(const char *name, const QString &text, const QKeySequence &key);
    QString text(const char *key, const char *english) const;
    QString kindName(ReportBandKind kind) const;
    void buildProperties();
    void propertyEdited(QTableWidgetItem *item);
    void fillTree();
    void fillDataSets();
    void fillVariables();
    void variableEdited(QTableWidgetItem *item);
    void changed();
    void setStatus(const QString &status);
    // Whether to close: after a question when there are unsaved changes.
    bool mayClose();

    Report *m_report;
    ReportTemplate m_template;
    ReportSelection m_selection;
    bool m_modified = false;
    bool m_filling = false;
    int m_dataSet = -1;

    QTreeWidget *m_tree;
    QTabWidget *m_pages;
    ReportDesignCanvas *m_canvas;
    QTableWidget *m_properties;
    QListWidget *m_dataSets;
    QLineEdit *m_dataSetName;
    SyntaxEditor *m_query;
    QListWidget *m_fields;
    QTableWidget *m_variables;
    QLabel *m_status;
};
