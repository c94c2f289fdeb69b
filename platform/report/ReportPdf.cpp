/*
 * Turns report pages into a PDF, either one by one as a run delivers them or all at once from a
 * kept run. The sink needs begin, then addPage for each page, then end; one painter stays open on
 * the writer throughout.
 */
#include "platform/report/ReportPdf.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

ReportPdfSink::ReportPdfSink(QIODevice *device, const QString &title) : m_device(device), m_title(title)
{
}

// An abandoned run may leave the painter active; it must end while its writer still exists.
ReportPdfSink::~ReportPdfSink()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

bool ReportPdfSink::begin(const ReportPageSetup &page, const QList<ReportTextObject> &styles)
{
    m_styles = styles;
    m_pages = 0;
    m_writer = std::make_unique<QPdfWriter>(m_device);
    m_writer->setResolution(ReportPdfResolution);
    m_writer->setTitle(m_title);
    m_writer->setCreator(QStringLiteral("KShop"));
    // The size already has its width and height in place, so Portrait is right for wide pages too:
    // Landscape would swap them. Zero margins put the painter's origin at the paper's corner.
    m_writer->setPageLayout(
        QPageLayout(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    m_painter = std::make_unique<QPainter>();
    return m_painter->begin(m_writer.get());
}

bool ReportPdfSink::addPage(ReportPage &&page)
{
    if (!m_painter || !m_painter->isActive())
        return false;
    // The writer opens with its first page, so a new one is asked for only from the second page
    // on.
    if (m_pages > 0 && !m_writer->newPage())
        return false;
    paintReportPage(*m_painter, page, m_styles, ReportPdfResolution / 25.4);
    ++m_pages;
    return true;
}

bool ReportPdfSink::end()
{
    if (!m_painter)
        return false;
    // A run without pages still leaves a readable document of one empty page.
    return m_painter->end();
}

bool saveReportPdf(const ReportPrepared &prepared, const QString &fileName, const QString &title)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool ok = true;
    {
        ReportPdfSink sink(&file, title);
        ok = sink.begin(prepared.pageSetup(), prepared.styles());
        for (int i = 0; ok && i < prepared.pageCount(); ++i) {
            ReportPage copy = prepared.page(i);
            ok = sink.addPage(std::move(copy));
        }
        // end runs even after a failed page. The block then destroys the sink, so writer and
        // painter are gone before the file is committed or cancelled.
        ok = sink.end() && ok;
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
