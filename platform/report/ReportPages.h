#pragma once

#include "platform/report/ReportTemplate.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// One text as it stands on a made page: where (millimetres from the page's top left), what, and the look
// of the template's text object it came from (an index into the run's styles).
struct ReportPageItem
{
    QRectF rect;
    QString text;
    int style = 0;
};

struct ReportPage
{
    std::vector<ReportPageItem> items;
};

// An entry of the preview's outline: a group's header where it stands.
struct ReportOutlineEntry
{
    int level = 0;
    QString text;
    int page = 0; // 0-based
    double top = 0;
};

// Where a run puts its pages as they are made. Page by page, so a file takes them without holding them.
class ReportPageSink
{
public:
    virtual ~ReportPageSink() = default;
    // Before the first page: the page size and the looks the items' styles index.
    virtual bool begin(const ReportPageSetup &page, const QList<ReportTextObject> &styles) = 0;
    // A finished page; false stops the run.
    virtual bool addPage(ReportPage &&page) = 0;
    virtual void addOutline(const ReportOutlineEntry &entry) = 0;
    // After the last page; false when what was made could not be kept (a file not written).
    virtual bool end() = 0;
};

// A run kept whole, for the preview: its pages, outline and looks.
class ReportPrepared : public ReportPageSink
{
public:
    bool begin(const ReportPageSetup &page, const QList<ReportTextObject> &styles) override;
    bool addPage(ReportPage &&page) override;
    void addOutline(const ReportOutlineEntry &entry) override;
    bool end() override { return true; }

    void clear();
    int pageCount() const { return int(m_pages.size()); }
    const ReportPage &page(int index) const { return m_pages[size_t(index)]; }
    const ReportPageSetup &pageSetup() const { return m_setup; }
    const QList<ReportTextObject> &styles() const { return m_styles; }
    const QList<ReportOutlineEntry> &outline() const { return m_outline; }
    // Every text of a page, top to bottom, left to right, one per line.
    QString pageText(int index) const;

private:
    ReportPageSetup m_setup;
    QList<ReportTextObject> m_styles;
    std::vector<ReportPage> m_pages;
    QList<ReportOutlineEntry> m_outline;
};

// Paints a made page at the painter's origin, pixelsPerMm device pixels to the millimetre (fonts follow the
// same scale whatever the device's resolution).
void paintReportPage(QPainter &painter, const ReportPage &page, const QList<ReportTextObject> &styles,
                     double pixelsPerMm);
