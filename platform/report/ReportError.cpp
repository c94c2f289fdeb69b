/*
 * Builds the message of a report error from its key and arguments. text() asks the caller's
 * function for a wording first and falls back to the built-in table when there is no function or
 * it returns an empty text. A key that neither of them knows comes out as the message itself.
 */
#include "platform/report/ReportError.h"

#include <QHash>

namespace {

// Placeholders count positions in args, not places in the sentence. RepBadValue has %2 before %1,
// so with the arguments {"Width", "abc"} it reads "a wrong value abc for Width".
const QHash<QString, QString> &defaults()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("RepNotTemplate"), QStringLiteral("This is not a report template.")},
        {QStringLiteral("RepBadText"), QStringLiteral("The report template is damaged at line %1: %2")},
        {QStringLiteral("RepNewerVersion"),
         QStringLiteral("The report template is of version %1, which this program cannot read.")},
        {QStringLiteral("RepUnknownBand"), QStringLiteral("The report template has a band of an unknown kind: %1")},
        {QStringLiteral("RepBadValue"), QStringLiteral("The report template has a wrong value %2 for %1.")},
        {QStringLiteral("RepFooterWithoutHeader"), QStringLiteral("The group footer %1 closes no group.")},
        {QStringLiteral("RepHeaderWithoutData"), QStringLiteral("The group header %1 has no data band after it.")},
        {QStringLiteral("RepNoDataSet"), QStringLiteral("The data band %1 names no query.")},
        {QStringLiteral("RepUnknownDataSet"),
         QStringLiteral("The band %1 names the query %2, which the report has not.")},
        {QStringLiteral("RepTwoBands"), QStringLiteral("The report has more than one band of the kind %1.")},
        {QStringLiteral("RepBadExpression"), QStringLiteral("%1: the expression \"%2\" cannot be read (%3).")},
        {QStringLiteral("RepUnknownName"),
         QStringLiteral("%1: the expression \"%2\" names %3, which the report has not.")},
        {QStringLiteral("RepBadFunction"), QStringLiteral("%1: the expression \"%2\" calls %3 wrongly.")},
        {QStringLiteral("RepNotConstant"),
         QStringLiteral("The variable %1 must have a value of its own, not \"%2\", which reads the report's data.")},
        {QStringLiteral("RepNotSelect"),
         QStringLiteral("The query %1 is not a select; a report only reads the database.")},
        {QStringLiteral("RepQueryFailed"), QStringLiteral("The query %1 failed: %2")},
        {QStringLiteral("RepUnknownParam"),
         QStringLiteral("The query %1 names :%2, which is no variable of the report.")},
        {QStringLiteral("RepNoDatabase"), QStringLiteral("The report has no database to read.")},
        {QStringLiteral("RepStopped"), QStringLiteral("The report was stopped.")},
        {QStringLiteral("RepFileError"), QStringLiteral("The file %1 cannot be written.")},
        {QStringLiteral("ReportFileBroken"),
         QStringLiteral("The stored report is damaged: its text is not Base64. It is left as it is.")},
    };
    return texts;
}

} // namespace

QString reportDefaultText(const QString &key)
{
    return defaults().value(key, key);
}

QString ReportError::text(const std::function<QString(const QString &)> &texts) const
{
    // An empty std::function must not be called, hence the test; its case then joins that of a
    // missing wording.
    QString format = texts ? texts(key) : QString();
    if (format.isEmpty())
        format = reportDefaultText(key);
    // One pass, so an argument holding "%2" is never filled in again.
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // One digit is read after the percent sign, so "%10" is the first argument followed by
        // "0".
        if (c == QLatin1Char('%') && i + 1 < format.size() && format.at(i + 1).isDigit()) {
            const int n = format.at(i + 1).digitValue();
            // A number without an argument, such as "%0", or "%3" with two arguments, stays in the
            // message as written. The bound also keeps args.at() inside the list.
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
