#pragma once

#include <QImage>
#include <QString>

// The PDF files a test made, read back by poppler's tools (poppler-utils): each runs at most 30 s.
namespace pdftools {
// The text of the file (pdftotext, layout kept); a null QString when the tool failed.
QString text(const QString &pdfFile);
// How many pages the file has (pdfinfo); -1 when unknown.
int pageCount(const QString &pdfFile);
// One page (1-based) as a picture at that resolution (pdftoppm); null when the tool failed. The PNG file
// stays beside the PDF as <pdf>-<page>.png for a person to look at.
QImage page(const QString &pdfFile, int page = 1, int dpi = 60);
} // namespace pdftools
