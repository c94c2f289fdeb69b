/*
 * Runs poppler's command-line programs through one helper and turns their output into text, a page
 * count or an image. A program that cannot start, runs too long or ends with an error gives the
 * caller's failure value.
 */
#include "PdfTools.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

bool runTool(const QString &program, const QStringList &args, QByteArray *out)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished(5000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QString pdftools::text(const QString &pdfFile)
{
    QByteArray out;
    if (!runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")}, &out))
        return QString();
    return QString::fromUtf8(out);
}

int pdftools::pageCount(const QString &pdfFile)
{
    QByteArray out;
    if (!runTool(QStringLiteral("pdfinfo"), {pdfFile}, &out))
        return -1;
    // The multiline option lets ^ match at the start of any line, since the count is not on the
    // first one.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QImage pdftools::page(const QString &pdfFile, int page, int dpi)
{
    // With -singlefile the tool adds no page number of its own, so page 2 of a.pdf lands exactly
    // in a.pdf-2.png.
    const QString base = pdfFile + QLatin1Char('-') + QString::number(page);
    if (!runTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                  QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                  pdfFile, base},
                 nullptr))
        return QImage();
    return QImage(base + QStringLiteral(".png"));
}
