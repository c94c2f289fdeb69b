/*
 * Writes the tables key_set and key_value as one SQL text: script() describes both tables,
 * SqlExportLines reads them and builds the lines, and literal() quotes each value on the way.
 */
#include "catalogue/keys/KeySetExport.h"

#include "shell/SqlScriptExport.h"

namespace KeySetExport {

QString literal(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        // The text it's becomes 'it\'s' and a\b becomes 'a\\b'; escaping the backslash as well
        // keeps a trailing one from swallowing the closing quote.
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

bool script(FbQuery &select, FbDatabase *database, QString *text)
{
    const QList<SqlExportTable> tables = {
        {QStringLiteral("SELECT * FROM key_set ORDER BY absindex"), QStringLiteral("key_set"),
         {"ID", "CODE", "NAME", "TINDEX", "TLEVEL", "ABSINDEX", "FOLDER"}, QStringLiteral("GEN_KEY_SET_ID")},
        {QStringLiteral("SELECT * FROM key_value ORDER BY id"), QStringLiteral("key_value"),
         {"ID", "KEY_SET_CODE", "KEY_NAME", "VALUE_TXT", "SYS_KEY", "POS"}, QStringLiteral("GEN_KEY_VALUE_ID")},
    };
    QStringList lines;
    // The caller's text is assigned only after success, so a failure leaves it untouched.
    if (!SqlExportLines(select, database, tables,
                        [](const QString &, const QString &, const QVariant &value) { return literal(value); }, &lines))
        return false;
    *text = lines.join(QStringLiteral("\r\n"));
    return true;
}

} // namespace KeySetExport
