/*
 * Loads, saves, shows, exports and designs one report template. ReportEngine runs the template
 * against the database and delivers either into the preview's prepared pages or into a PDF sink.
 * Failures come back as a ReportError, whose text is looked up through two language hooks. These
 * hooks are shared by all Report objects and set by setLanguage(); without them the fallback text
 * is used.
 */
#include "platform/report/Report.h"

#include "platform/db/FbDatabase.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPages.h"
#include "platform/report/ReportPdf.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/ModalLayer.h"

#include <QApplication>
#include <QCursor>
#include <QSaveFile>
#include <QWidget>

namespace {

Report::LanguageLoader &loader()
{
    static Report::LanguageLoader l;
    return l;
}

Report::LanguageText &texter()
{
    static Report::LanguageText t;
    return t;
}

} // namespace

Report::Report(QObject *parent) : QObject(parent)
{
}

void Report::clear()
{
    m_template = ReportTemplate();
}

QByteArray Report::saveToBytes() const
{
    return writeTemplate(m_template);
}

bool Report::loadFromBytes(const QByteArray &bytes, ReportError *error)
{
    return readTemplate(bytes, &m_template, error);
}

QString Report::variable(const QString &name) const
{
    const ReportVariable *v = m_template.variable(name);
    // An unknown name gives a null string, the same to a caller testing isEmpty() as a variable
    // with an empty value.
    return v ? v->value : QString();
}

bool Report::prepare(ReportPrepared *prepared, ReportError *error)
{
    ReportEngine engine(m_database);
    engine.setProgress([this](int pages) {
        emit progress(pages);
        // The window keeps painting while a long report is made.
        if (pages % 10 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    });
    // Override cursors are stacked, so this needs exactly one restore, made below before the
    // result is looked at.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = engine.run(m_template, *prepared, error);
    QApplication::restoreOverrideCursor();
    return ok;
}

bool Report::showReport(QWidget *parent)
{
    ReportPreview preview(parent);
    preview.setTitle(m_fileName);
    ReportError error;
    // The engine fills the preview's own page store, so the preview exists before the run but is
    // shown only if the run succeeds.
    if (!prepare(preview.prepared(), &error)) {
        showError(parent, error);
        return false;
    }
    preview.setOutlineVisible(m_outline);
    preview.showPrepared();
    ModalLayer::execDialog(&preview);
    return true;
}

bool Report::exportPdf(const QString &fileName, ReportError *error)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed export
    // leaves an existing PDF as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = ReportError::make(QStringLiteral("RepFileError"), {fileName});
        return false;
    }
    bool ok = false;
    {
        // The inner block destroys the sink and the engine before the file is committed or
        // cancelled, so neither can still use it by then.
        ReportPdfSink sink(&file, m_fileName);
        ReportEngine engine(m_database);
        // Unlike prepare(), this handler runs no event processing itself; it only passes the page
        // count on.
        engine.setProgress([this](int pages) {
            emit progress(pages);
            return true;
        });
        ok = engine.run(m_template, sink, error);
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    // Commit also fails when an earlier write to the file failed, so write errors the engine did
    // not report still surface here.
    if (!file.commit()) {
        if (error)
            *error = ReportError::make(QStringLiteral("RepFileError"), {fileName});
        return false;
    }
    return true;
}

void Report::designReport(QWidget *parent)
{
    ReportDesigner designer(this, parent);
    ModalLayer::execDialog(&designer);
}

void Report::showError(QWidget *parent, const ReportError &error) const
{
    ModalLayer::messageBox(parent, errorText(error), m_fileName, ModalLayer::MbIconError, error.key);
}

QString Report::errorText(const ReportError &error)
{
    // The messages of the preview's language set, without making the preview.
    QWidget probe;
    // The loader is handed only a widget and the message list, so the bare probe carries the
    // preview's object name to stand for it.
    probe.setObjectName(QStringLiteral("FReportPreview"));
    QStringList messages;
    loadLanguage(&probe, messages);
    // The English fallback is empty here, so a key without a translation reaches error.text() as
    // an empty string.
    return error.text([&messages](const QString &key) { return text(messages, key, QString()); });
}

void Report::setLanguage(LanguageLoader load, LanguageText text)
{
    // The parameter named text hides the static method text() inside this function.
    loader() = std::move(load);
    texter() = std::move(text);
}

void Report::loadLanguage(QWidget *dialog, QStringList &messages)
{
    if (loader())
        loader()(dialog, messages);
}

QString Report::text(const QStringList &messages, const QString &key, const QString &english)
{
    const QString found = texter() ? texter()(messages, key) : QString();
    // An empty translation counts as missing and gives the English text.
    return found.isEmpty() ? english : found;
}
