#pragma once

#include "platform/report/ReportPages.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QAction;
class QIcon;
class QKeySequence;
class QLabel;
class QScrollArea;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// One made page on the screen at a zoom.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);
    void setPage(const ReportPrepared *prepared, int index, double zoom);
    double pixelsPerMm() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const ReportPrepared *m_prepared = nullptr;
    int m_index = -1;
    double m_zoom = 1;
};

// The preview of a made report (form FReportPreview): its pages one at a time, the outline of its groups
// and pages beside them, printing through the print dialog and export to a PDF file.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);

    ReportPrepared *prepared() { return &m_prepared; }
    void setTitle(const QString &title);
    void setOutlineVisible(bool on);
    bool outlineVisible() const;
    // Fills the outline and shows the first page of what was made.
    void showPrepared();

    int currentPage() const { return m_page; }
    void showPage(int index);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    QTreeWidget *outline() const { return m_outline; }
    QAction *action(const QString &name) const;

    // Prints the pages through the print dialog (the printer's own range and copies).
    void APreviewPrintExecute();
    // Writes the pages into a PDF file chosen in the save dialog.
    void APreviewExportExecute();
    // The same without the dialog; false (with the message shown) when the file cannot be written.
    bool exportTo(const QString &fileName);

    QStringList LangMessages;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *makeAction(const char *name, const QString &text, const QKeySequence &key, const QIcon &icon);
    void outlineClicked(QTreeWidgetItem *item);
    void updateState();
    QString text(const char *key, const char *english) const;

    ReportPrepared m_prepared;
    QString m_title;
    QToolBar *m_bar;
    QSplitter *m_split;
    QTreeWidget *m_outline;
    QScrollArea *m_scroll;
    ReportPageView *m_view;
    QLabel *m_status;
    int m_page = 0;
    double m_zoom = 1;
};
