#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class FbDatabase;

// The goods fields a rule may fill, as columns of DATA_IMP_FINAL and, lower-cased, attributes of the
// server's goods rows.
struct ImportField
{
    enum Kind { Text, Integer, Money };
    QString name;
    Kind kind;
    int length; // characters a text field holds
};

// One rule row of DATA_IMP_RULES: what the column of that number fills and how.
struct ImportRule
{
    int id = 0;
    QString fieldName = QStringLiteral("NONE");
    int parseRule = 0; // 0 the cell, 1 the fixed value, 2 the value the key-value list gives for the cell
    QString fixedValue;
    int notUpdate = 0;
    QString keyValue; // name=value lines
};

// What stopped a run or a preview: a message key of the import window and its arguments.
struct ImportProblem
{
    QString key;
    QVariantList args;
    bool isError() const { return !key.isEmpty(); }
};

// The header and the preview cells of a source file, as the rule rows show them.
struct ImportPreview
{
    QStringList headers;  // the column texts of line 1
    QStringList previews; // per column: its cells of the preview lines, each followed by a CR
};

// Reads a source file by the rules into DATA_IMP_FINAL: one row per line from the first line to read,
// ID the line number, every field of a rule converted by its kind. The whole run is one transaction of its
// own, the old result included: a run that stops (a line with more cells than the header, a value the
// result cannot hold, bytes that are no text in the code page, a failed insert) leaves the old result as
// it was and says which line and why. A stop signal stops it between two lines the same way, saying nothing.
class GoodsImportRun
{
public:
    explicit GoodsImportRun(FbDatabase *database);

    // Called every 20 lines with the index of the line and the number of lines (the window's bar).
    std::function<void(int index, int count)> progress;

    bool run(const QString &path, const QByteArray &codePage, int fromLine, const QList<ImportRule> &rules);
    int rows() const { return m_rows; }
    ImportProblem problem() const { return m_problem; }
    // The run gave way to a stop signal: no problem to tell, the program ends.
    bool stopped() const { return m_stopped; }

    // The 30 fields in their order; the rules' choice offers "NONE" before them.
    static const QList<ImportField> &fields();
    static QStringList fieldNames();
    // The place of a field in fields(); -1 for "NONE" and names the import does not know.
    static int fieldIndex(const QString &name);

    // The header line and the preview lines (from fromLine up to line 500) of a source file.
    static bool readPreview(const QString &path, const QByteArray &codePage, int fromLine, ImportPreview *preview,
                            ImportProblem *problem);
    // The lines of a name=value list; names compared without regard to case, the first line of a name wins.
    static QList<QPair<QString, QString>> keyValueLines(const QString &text);

    static constexpr int PreviewLastLine = 500;

private:
    struct PreparedRule
    {
        int field = -1;
        int parseRule = 0;
        QString fixedValue;
        QHash<QString, QString> values; // case-folded name => value
    };
    bool fail(const QString &key, const QVariantList &args);
    bool convert(int line, int column, const PreparedRule &rule, const QString &cell, QVariant *value);

    FbDatabase *m_database;
    int m_rows = 0;
    ImportProblem m_problem;
    bool m_stopped = false;
};

// The problem of an ImportSource that stopped, as the window tells it.
ImportProblem ImportSourceProblem(int status, const QString &path, int line, const QByteArray &codePage,
                                  const QString &errorText);
