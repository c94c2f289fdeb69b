#pragma once

#include "platform/db/FbDatabase.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportTemplate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;
class ReportPrepared;

// The report component of a window: one template with its name and variables, run over the local database,
// shown in the preview, designed in the modal designer, exported to PDF.
//
//     Report report;
//     report.setDatabase(DMMain->FIBDatabase);
//     if (report.loadFromBytes(bytes, &error)) {
//         report.setFileName(name);
//         report.setVariable(QStringLiteral("order_id"), QString::number(id));
//         report.setOutlineVisible(true);
//         report.showReport(window);
//     }
class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);

    void setDatabase(FbDatabase *database) { m_database = database; }
    FbDatabase *database() const { return m_database; }

    // An empty report.
    void clear();
    QByteArray saveToBytes() const;
    // Reads a template; one that cannot be read leaves the report empty and gives the error.
    bool loadFromBytes(const QByteArray &bytes, ReportError *error);
    const ReportTemplate &reportTemplate() const { return m_template; }
    void setReportTemplate(const ReportTemplate &report) { m_template = report; }

    // The report's name: the preview's and the designer's title.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    // A variable's value is an expression: a text goes in quotes ("'Shop 6.0'"); added when missing.
    void setVariable(const QString &name, const QString &value) { m_template.setVariable(name, value); }
    QString variable(const QString &name) const;
    void setOutlineVisible(bool on) { m_outline = on; }
    bool outlineVisible() const { return m_outline; }

    // Makes the pages; false with the error.
    bool prepare(ReportPrepared *prepared, ReportError *error);
    // Makes the pages and shows them in the modal preview; a template that cannot run shows its error
    // instead. The last run's pages go with the preview.
    bool showReport(QWidget *parent);
    // Runs the report straight into a PDF file, page by page, through QSaveFile.
    bool exportPdf(const QString &fileName, ReportError *error);
    // The modal designer on this report; its save command raises saveReport.
    void designReport(QWidget *parent);

    // Shows a template's error in a box titled with the report's name.
    void showError(QWidget *parent, const ReportError &error) const;
    // An error's message in the texts of the preview's language set (where the layer's messages are).
    static QString errorText(const ReportError &error);

    // How the layer's dialogs get their texts: the program gives them its language sets (the dialog is
    // named after its language file). Without it they keep their English texts.
    using LanguageLoader = std::function<void(QWidget *dialog, QStringList &messages)>;
    using LanguageText = std::function<QString(const QStringList &messages, const QString &key)>;
    static void setLanguage(LanguageLoader loader, LanguageText text);
    static void loadLanguage(QWidget *dialog, QStringList &messages);
    // The text of the key in the messages, else the given English text.
    static QString text(const QStringList &messages, const QString &key, const QString &english);

signals:
    // The designer's save command: the template is in the report; the handler keeps it somewhere and sets
    // done when it did.
    void saveReport(bool *done);
    // One more page made.
    void progress(int pages);

private:
    QPointer<FbDatabase> m_database;
    ReportTemplate m_template;
    QString m_fileName;
    bool m_outline = false;
};
