/*
 * Turns the lines of a text file into rows of DATA_IMP_FINAL, and reads the header and first lines
 * of such a file for a preview. A run first arranges the rules by column number, then opens the
 * source, and only then starts the transaction that empties the table and inserts line by line.
 * Each cell passes through convert, which writes into a slot numbered by the field's place in
 * fields(); the same number gives the insert parameter. Failures end as a message key with
 * arguments in m_problem, or in the caller's ImportProblem for the preview.
 */
#include "GoodsImportRun.h"

#include "ImportMoney.h"
#include "ImportSource.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/os/StopRequest.h"

#include <QRegularExpression>

#include <limits>

namespace {

// Gives the names for the UnknownField message, so that the user sees which ones are possible;
// "NONE" is not among them.
QString fieldList()
{
    QStringList names;
    for (const ImportField &f : GoodsImportRun::fields())
        names << f.name;
    return names.join(QStringLiteral(", "));
}

// Counts code points rather than QChar units: a character outside the basic plane is a surrogate
// pair, and its low half is not counted. A letter followed by one emoji has size() 3 but counts as
// 2, which is what the field lengths are compared with.
int characters(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// A decimal integer with an optional sign, blanks around it allowed.
bool integerText(const QString &text, QString *digits)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    *digits = m.captured(1);
    return true;
}

} // namespace

GoodsImportRun::GoodsImportRun(FbDatabase *database) : m_database(database)
{
}

const QList<ImportField> &GoodsImportRun::fields()
{
    using K = ImportField;
    // The order matters: an index in this table is the rule's field number, the slot in the run's
    // value list and, plus one, the insert parameter. The names go into the INSERT text as they
    // stand, so each must be a column of DATA_IMP_FINAL. The length is read for Text fields only.
    static const QList<ImportField> table = {
        {QStringLiteral("STORE_ID"), K::Integer, 0},      {QStringLiteral("PROVIDER_ID"), K::Integer, 0},
        {QStringLiteral("CODE_SHOP"), K::Text, 100},      {QStringLiteral("CODE_PROV"), K::Text, 100},
        {QStringLiteral("CODE_MADE"), K::Text, 100},      {QStringLiteral("MEAS"), K::Text, 50},
        {QStringLiteral("NAME"), K::Text, 255},           {QStringLiteral("NO_VISIBLE"), K::Integer, 0},
        {QStringLiteral("STATUS_KEY"), K::Text, 50},      {QStringLiteral("KIND_KEY"), K::Text, 50},
        {QStringLiteral("STATE_KEY"), K::Text, 50},       {QStringLiteral("RATING"), K::Integer, 0},
        {QStringLiteral("DISC_GROUP_ID"), K::Integer, 0}, {QStringLiteral("HOW"), K::Integer, 0},
        {QStringLiteral("PPRICE"), K::Money, 0},          {QStringLiteral("PPRICE_CURR_ID"), K::Integer, 0},
        {QStringLiteral("RPRICE"), K::Money, 0},          {QStringLiteral("RPRICE_CURR_ID"), K::Integer, 0},
        {QStringLiteral("PRICE"), K::Money, 0},           {QStringLiteral("PRICE_CURR_ID"), K::Integer, 0},
        {QStringLiteral("PRICE2"), K::Money, 0},          {QStringLiteral("PRICE2_CURR_ID"), K::Integer, 0},
        {QStringLiteral("PRICE3"), K::Money, 0},          {QStringLiteral("PRICE3_CURR_ID"), K::Integer, 0},
        {QStringLiteral("MIN_ORDER"), K::Integer, 0},     {QStringLiteral("STEP_ORDER"), K::Integer, 0},
        {QStringLiteral("SEO_PSU"), K::Text, 255},        {QStringLiteral("IN_XML"), K::Integer, 0},
        {QStringLiteral("TEMPL_KEY"), K::Text, 50},       {QStringLiteral("OPTION_CODE"), K::Text, 100},
    };
    return table;
}

QStringList GoodsImportRun::fieldNames()
{
    QStringList names{QStringLiteral("NONE")};
    for (const ImportField &f : fields())
        names << f.name;
    return names;
}

int GoodsImportRun::fieldIndex(const QString &name)
{
    const QList<ImportField> &all = fields();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).name == name)
            return i;
    }
    return -1;
}

QList<QPair<QString, QString>> GoodsImportRun::keyValueLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QList<QPair<QString, QString>> lines;
    for (const QString &line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c". A line
        // without "=" is a name with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        lines.append(eq < 0 ? qMakePair(line, QString()) : qMakePair(line.left(eq), line.mid(eq + 1)));
    }
    return lines;
}

// The result is always false, so a caller can record the problem and leave in one return
// statement. It does not roll back; inside a transaction the caller has to do that.
bool GoodsImportRun::fail(const QString &key, const QVariantList &args)
{
    m_problem = {key, args};
    return false;
}

// Picks the text by the parse rule, then converts it by the kind of the field. A cell that the
// key-value list does not name gives an empty text, not an error: a Text field becomes empty and
// an Integer field 0. The caller must have skipped rules with field -1, since the field is looked
// up without a check.
bool GoodsImportRun::convert(int line, int column, const PreparedRule &rule, const QString &cell, QVariant *value)
{
    QString text;
    if (rule.parseRule == 1)
        text = rule.fixedValue;
    else if (rule.parseRule == 2)
        text = rule.values.value(cell.toCaseFolded());
    else
        text = cell;
    const ImportField &field = fields().at(rule.field);
    switch (field.kind) {
    case ImportField::Text: {
        const int length = characters(text);
        if (length > field.length)
            return fail(QStringLiteral("CellTooLong"), {line, column, field.name, length, field.length});
        *value = text;
        return true;
    }
    case ImportField::Integer: {
        QString digits;
        // Text that is no whole number counts as 0 and the run goes on: "", "abc" and "12.5" all
        // give 0. Only a well-formed number that does not fit stops the run.
        if (!integerText(text, &digits)) {
            *value = 0;
            return true;
        }
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        // ok is false for numbers beyond 64 bits, the two comparisons catch those beyond 32 bits:
        // "3000000000" parses as a qlonglong but is over 2147483647, so it is reported.
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            return fail(QStringLiteral("CellIntegerRange"), {line, column, field.name, text.trimmed()});
        *value = int(n);
        return true;
    }
    case ImportField::Money: {
        qint64 units = 0;
        if (!ParseImportMoneyUnits(text, &units))
            return fail(QStringLiteral("CellMoneyRange"), {line, column, field.name, text});
        *value = ImportMoneyValue(units);
        return true;
    }
    }
    return true;
}

bool GoodsImportRun::run(const QString &path, const QByteArray &codePage, int fromLine, const QList<ImportRule> &rules)
{
    // The results of an earlier run are cleared first, so rows(), problem() and stopped() speak of
    // this run even when it ends early.
    m_rows = 0;
    m_problem = {};
    m_stopped = false;
    // The rules by column number; a rule of a field the import does not know stops the run before it reads.
    QList<PreparedRule> byColumn;
    for (const ImportRule &r : rules) {
        if (r.id < 1 || r.id > ImportSource::MaxCells)
            continue;
        // The list grows to the highest column number, and the gaps keep field -1. Rules for
        // columns 1 and 4 give four entries, of which 2 and 3 are skipped when cells are read.
        if (byColumn.size() < r.id)
            byColumn.resize(r.id);
        PreparedRule &p = byColumn[r.id - 1];
        p.field = fieldIndex(r.fieldName);
        // "NONE" also has index -1 but is a valid choice: its column is allowed in the file and
        // its cells are ignored.
        if (p.field < 0 && r.fieldName != QLatin1String("NONE"))
            return fail(QStringLiteral("UnknownField"), {r.id, r.fieldName, fieldList()});
        p.parseRule = r.parseRule;
        p.fixedValue = r.fixedValue;
        if (r.parseRule == 2) {
            for (const auto &[name, value] : keyValueLines(r.keyValue)) {
                const QString key = name.toCaseFolded();
                // Keys are compared case-folded and the first one stays: with "Yes=1" before
                // "YES=2", the cell "yes" gives 1. convert folds the cell in the same way, and the
                // lookup would miss without that.
                if (!p.values.contains(key))
                    p.values.insert(key, value);
            }
        }
    }

    ImportSource source;
    if (!source.open(path, codePage)) {
        m_problem = ImportSourceProblem(source.status(), path, 0, codePage, source.errorText());
        return false;
    }
    // The count serves the progress calls only; the reading loop ends when the source does.
    const int lineCount = ImportSource::countLines(path);
    // Given up whole at any line: without an undo log the old result comes back at once.
    FbTransaction transaction(m_database, FbTransaction::BulkWrite);
    // Line 0: the result table itself could not be emptied or written.
    const auto dbFail = [&](int line, const FbError &error) {
        transaction.rollback();
        return line > 0 ? fail(QStringLiteral("LineStoreError"), {line, error.message})
                        : fail(QStringLiteral("ResultStoreError"), {error.message});
    };
    if (!transaction.start())
        return fail(QStringLiteral("ResultStoreError"), {QString()});
    FbStatement clear(m_database);
    // The delete runs in the same transaction as the inserts, so a rollback at a later line also
    // brings the old rows back.
    if (!clear.prepare(&transaction, QStringLiteral("DELETE FROM DATA_IMP_FINAL")) || !clear.execute(&transaction))
        return dbFail(0, clear.lastError());
    // WAS_UPDATE is a literal 0, not a parameter. ID is therefore parameter 0 and field f is
    // parameter f + 1, although its column stands at place f + 2.
    QStringList columns{QStringLiteral("ID"), QStringLiteral("WAS_UPDATE")};
    QStringList markers{QStringLiteral("?"), QStringLiteral("0")};
    for (const ImportField &f : fields()) {
        columns << f.name;
        markers << QStringLiteral("?");
    }
    FbStatement insert(m_database);
    if (!insert.prepare(&transaction, QStringLiteral("INSERT INTO DATA_IMP_FINAL (%1) VALUES (%2)")
                                          .arg(columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")))))
        return dbFail(0, insert.lastError());

    const int fieldCount = int(fields().size());
    QList<QVariant> values(fieldCount);
    QString line;
    int index = 0;
    while (source.next(&line)) {
        const int number = source.lineNumber();
        // Skipped lines are counted too, because lineCount covers the whole file and the bar would
        // otherwise lag behind.
        ++index;
        if (progress && index % 20 == 0)
            progress(index, lineCount);
        if (StopRequest::requested()) {
            transaction.rollback();
            m_stopped = true;
            return false;
        }
        // An empty line holds no goods: it would only make a row of empty fields.
        if (number < fromLine || line.isEmpty())
            continue;
        const QStringList cells = ImportSource::cells(line);
        // The limit is the highest column number that has a rule: with rules up to column 3, a
        // line of four cells stops the run. A shorter line is accepted, and the fields of its
        // absent columns stay unset, even those with a fixed value.
        if (cells.size() > byColumn.size()) {
            transaction.rollback();
            return fail(QStringLiteral("LineTooManyCells"), {number, int(cells.size()), int(byColumn.size())});
        }
        // Without this reset a short line would take over the values of the line before it.
        values.fill(QVariant());
        for (int n = 0; n < cells.size(); ++n) {
            const PreparedRule &rule = byColumn.at(n);
            if (rule.field < 0)
                continue;
            // When two columns fill the same field, the later column of the line overwrites the
            // earlier one.
            if (!convert(number, n + 1, rule, cells.at(n), &values[rule.field])) {
                transaction.rollback();
                return false;
            }
        }
        insert.setParam(0, number);
        for (int f = 0; f < fieldCount; ++f)
            insert.setParam(f + 1, values.at(f));
        if (!insert.execute(&transaction))
            return dbFail(number, insert.lastError());
        ++m_rows;
    }
    // next() returns false at the end of the file and on a failure alike; only the status tells
    // them apart. Without this check a file that broke off halfway would be committed as complete.
    if (source.status() != ImportSource::Ok) {
        transaction.rollback();
        m_problem =
            ImportSourceProblem(source.status(), path, source.lineNumber(), source.codePage(), source.errorText());
        return false;
    }
    insert.release();
    clear.release();
    if (!transaction.commit())
        return fail(QStringLiteral("ResultStoreError"), {QString()});
    if (progress)
        progress(lineCount, lineCount);
    return true;
}

bool GoodsImportRun::readPreview(const QString &path, const QByteArray &codePage, int fromLine, ImportPreview *preview,
                                 ImportProblem *problem)
{
    *preview = {};
    *problem = {};
    ImportSource source;
    QString line;
    // An empty file ends here with status Ok: the result is true, with no headers and no problem.
    if (!source.open(path, codePage) || !source.next(&line)) {
        if (source.status() != ImportSource::Ok)
            *problem =
                ImportSourceProblem(source.status(), path, source.lineNumber(), source.codePage(), source.errorText());
        return !problem->isError();
    }
    preview->headers = ImportSource::cells(line);
    const int columns = int(preview->headers.size());
    if (columns > ImportSource::MaxCells) {
        *problem = {QStringLiteral("HeaderTooManyCells"), {columns, ImportSource::MaxCells}};
        preview->headers.clear();
        return false;
    }
    QList<QStringList> cellsOf(columns);
    bool more = true;
    // The first line is still in hand on entry, so with fromLine 1 or less the header is part of
    // the preview as well. Line numbers decide the end, so a later fromLine leaves fewer preview
    // lines, not others further down.
    while (more && source.lineNumber() <= PreviewLastLine) {
        if (source.lineNumber() >= fromLine) {
            const QStringList cells = ImportSource::cells(line);
            // Short lines are padded with empty cells and cells beyond the header are dropped.
            // Every column thus has one entry per line, and the entries at the same place belong
            // to the same line.
            for (int n = 0; n < columns; ++n)
                cellsOf[n] << (n < cells.size() ? cells.at(n) : QString());
        }
        more = source.next(&line);
    }
    if (source.status() != ImportSource::Ok) {
        *problem =
            ImportSourceProblem(source.status(), path, source.lineNumber(), source.codePage(), source.errorText());
        preview->headers.clear();
        return false;
    }
    for (const QStringList &c : cellsOf) {
        QString text;
        // The CR follows every cell, the last one too: "a" and "b" become "a", CR, "b", CR, so
        // trailing empty cells stay visible as lines.
        for (const QString &cell : c)
            text += cell + QLatin1Char('\r');
        preview->previews << text;
    }
    return true;
}

ImportProblem ImportSourceProblem(int status, const QString &path, int line, const QByteArray &codePage,
                                  const QString &errorText)
{
    switch (status) {
    case ImportSource::CannotOpen:
        return {QStringLiteral("FileAbsent"), {path}};
    case ImportSource::Utf16:
        return {QStringLiteral("FileUtf16"), {path}};
    case ImportSource::NotText:
        return {QStringLiteral("LineNotText"), {line, QString::fromLatin1(codePage)}};
    case ImportSource::ReadFailed:
        return {QStringLiteral("FileReadError"), {path, errorText}};
    // Any other status, Ok included, gives an empty problem whose isError() is false.
    default:
        return {};
    }
}
