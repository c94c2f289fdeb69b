#pragma once

#include "platform/report/ReportPages.h"

#include <QString>

#include <memory>

class QIODevice;
class QPainter;
class QPdfWriter;

// Writes pages into a PDF document on a device as they come: each page is painted and handed to the
// writer, which puts it into the file, so a long report takes no more memory than one page.
class ReportPdfSink : public ReportPageSink
{
public:
    explicit ReportPdfSink(QIODevice *device, const QString &title = {});
    ~ReportPdfSink() override;

    bool begin(const ReportPageSetup &page, const QList<ReportTextObject> &styles) override;
    bool addPage(ReportPage &&page) override;
    void addOutline(const ReportOutlineEntry &) override {}
    bool end() override;

    int pages() const { return m_pages; }

private:
    QIODevice *m_device;
    QString m_title;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    QList<ReportTextObject> m_styles;
    int m_pages = 0;
};

// The resolution of the PDF files written (dots per inch of the painter's coordinates).
inline constexpr int ReportPdfResolution = 300;

// Writes the pages of a kept run into a PDF file through QSaveFile (the old file stays until the new one is
// whole). False when the file could not be written.
bool saveReportPdf(const ReportPrepared &prepared, const QString &fileName, const QString &title = {});
