#pragma once

#include "platform/report/ReportError.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

// A report template as the program keeps it: a page, variables, named queries and bands of text objects.
// Stored as versioned XML text of our own (writeTemplate / readTemplate):
//
//     <report format="kshop-report" version="1">
//       <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
//       <variable name="title">'Orders'</variable>
//       <dataset name="Orders">SELECT ID, CODE FROM ORDERS WHERE ID IN (SELECT ID FROM SELECT_ITEMS)</dataset>
//       <band kind="PageHeader" height="8"><text left="0" top="0" width="190" height="6">[title]</text></band>
//       <band kind="GroupHeader" height="7" condition="Orders.CLIENT_ID" outline="Orders.CLIENT_ID">...</band>
//       <band kind="Data" dataset="Orders" height="6">...</band>
//       <band kind="GroupFooter" height="7">...</band>
//       <band kind="Summary" height="8"><text ... format="number" mask="#,##0.00">[SUM(Orders.TOTAL)]</text></band>
//     </report>
//
// Lengths are millimetres, font sizes points. A text object's text holds expressions in brackets ("[[" is a
// bracket of the text itself). A variable's value is an expression too, so a text value is a quoted literal.
// The title opens the first page, above its page header; the summary follows the last data band.
// Group headers stand just before their data band, outer first; the group footers just after it close them,
// the innermost first. Attributes at their default values are left out when the template is written.

enum class ReportBandKind { Title, PageHeader, GroupHeader, Data, GroupFooter, Summary, PageFooter };

QString reportBandKindName(ReportBandKind kind);
bool reportBandKindFromName(const QString &name, ReportBandKind *kind);

struct ReportTextObject
{
    enum Frame { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

    QString name;
    QRectF rect{0, 0, 40, 6}; // within the band
    QString text;
    QString fontFamily; // empty: the program's font
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Qt::Alignment hAlign = Qt::AlignLeft;
    Qt::Alignment vAlign = Qt::AlignVCenter;
    bool wordWrap = false;
    int frame = 0;
    double frameWidth = 0.2;
    QColor color = Qt::black;
    QColor fill; // invalid: none
    // How the values of the expressions show: "" as they are, "number" or "date" by the mask
    // (platform/ui/DisplayFormat).
    QString format;
    QString mask;

    bool operator==(const ReportTextObject &) const = default;
};

struct ReportBand
{
    ReportBandKind kind = ReportBandKind::Data;
    QString name;
    double height = 6;
    QString dataset;   // a data band's query
    QString condition; // a group header's: a new group starts where its value changes
    QString outline;   // a group header's entry in the preview's outline (empty: the condition's value)
    QList<ReportTextObject> objects;

    bool operator==(const ReportBand &) const = default;
};

struct ReportDataSet
{
    QString name;
    QString sql; // a select over the local database; ":name" stands for the variable of that name

    bool operator==(const ReportDataSet &) const = default;
};

struct ReportVariable
{
    QString name;
    QString value; // an expression

    bool operator==(const ReportVariable &) const = default;
};

struct ReportPageSetup
{
    double width = 210;
    double height = 297;
    double left = 10;
    double top = 10;
    double right = 10;
    double bottom = 10;

    bool operator==(const ReportPageSetup &) const = default;
};

struct ReportTemplate
{
    static constexpr int FormatVersion = 1;

    ReportPageSetup page;
    QList<ReportVariable> variables;
    QList<ReportDataSet> datasets;
    QList<ReportBand> bands;

    bool isEmpty() const { return variables.isEmpty() && datasets.isEmpty() && bands.isEmpty(); }
    // The variable of that name (names compared without regard to case), added when missing.
    void setVariable(const QString &name, const QString &value);
    const ReportVariable *variable(const QString &name) const;
    const ReportDataSet *dataset(const QString &name) const;
    // A name "prefix" + number that no object, band or query of the template has yet.
    QString freeName(const QString &prefix) const;

    bool operator==(const ReportTemplate &) const = default;
};

// The template's text (UTF-8 XML).
QByteArray writeTemplate(const ReportTemplate &report);
// Reads a template's text. Zero bytes are the empty template. Anything else that is not a template of this
// format, or one of a later version, is an error and leaves the report empty.
bool readTemplate(const QByteArray &bytes, ReportTemplate *report, ReportError *error);
