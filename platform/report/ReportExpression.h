#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The expressions of report texts and variables:
//   literals      12, 12.5, 'text' (a quote inside doubled), NULL, TRUE, FALSE
//   names         a variable, else a built-in (PAGE, LINE, DATE, TIME, NOW), else a field of the band's
//                 query; QUERY.FIELD is always the field. Names are compared without regard to case
//   operators     - NOT (unary), * /, + - ("+" joins texts), = <> < > <= >=, AND, OR
//   functions     IIF(c, a, b), UPPER(s), LOWER(s), TRIM(s), LENGTH(s), SUBSTR(s, from[, count]), ROUND(x[, n]),
//                 ABS(x), STR(x)
//   totals        SUM(x), COUNT(), COUNT(x), AVG(x), MIN(x), MAX(x): over the rows of the group a footer
//                 closes, of the page (page footer), or of the whole report (summary, title, data band)
// A division by zero, or arithmetic on a value that is no number, gives NULL, which shows as nothing.
struct ReportExprNode
{
    enum Kind { Constant, Name, Field, Variable, Builtin, Unary, Binary, Call, Aggregate };
    enum Op { Neg, Not, Mul, Div, Add, Sub, Eq, Ne, Lt, Gt, Le, Ge, And, Or };
    enum BuiltinName { Page, Line, Date, Time, Now };
    enum Function { Iif, Upper, Lower, Trim, Length, Substr, Round, Abs, Str, Sum, Count, Avg, Min, Max };

    Kind kind = Constant;
    QVariant value;    // a constant
    QString qualifier; // QUERY of QUERY.FIELD
    QString name;      // a name as written; a function's name
    int op = 0;        // an operator, a function or a built-in
    int a = -1;        // a field's query, a variable's index, an aggregate's slot
    int b = -1;        // a field's column
    std::vector<std::unique_ptr<ReportExprNode>> args;

    bool isAggregate() const { return kind == Call && op >= Sum; }
};

// Gives the names of an expression their meaning as it is bound.
class ReportExprBinder
{
public:
    virtual ~ReportExprBinder() = default;
    // Turns a Name node into a Field, Variable or Builtin node; false when the name means nothing here.
    virtual bool bindName(ReportExprNode &node) = 0;
    // Turns a total's Call node (its argument bound already) into an Aggregate node with its slot; false
    // where totals cannot stand.
    virtual bool bindAggregate(ReportExprNode &node) = 0;
};

// The values of bound names while the report runs.
class ReportEvalContext
{
public:
    virtual ~ReportEvalContext() = default;
    virtual QVariant field(int dataset, int column) const = 0;
    virtual QVariant variable(int index) const = 0;
    virtual QVariant builtin(int which) const = 0;
    virtual QVariant aggregate(int slot) const = 0;
};

namespace ReportExpression {

// The tree of an expression; null with the reason and the place (0-based) when it cannot be read.
std::unique_ptr<ReportExprNode> parse(const QString &text, QString *reason, int *position = nullptr);
// Binds every name and total of the tree. On failure the first name that failed is given (as written;
// for a function called wrongly, the function's name and isFunction set).
bool bind(ReportExprNode &node, ReportExprBinder &binder, QString *failedName, bool *isFunction);
QVariant eval(const ReportExprNode &node, const ReportEvalContext &context);

// A value as a condition: booleans as they are, numbers not 0, texts not empty; NULL is false.
bool truth(const QVariant &v);
bool isNumber(const QVariant &v);
// Totals: the value a total holds after one more value (NULL values are passed over).
struct Accumulator
{
    int function = ReportExprNode::Sum;
    qint64 count = 0;
    qint64 intSum = 0;
    double sum = 0;
    bool real = false; // a value was no integer, or the integer sum overflowed
    QVariant extreme;

    void reset() { *this = Accumulator{function}; }
    void add(const QVariant &v);
    QVariant result() const;
};
// Compares two values for ordering (numbers by value, dates by time, else as texts); NULL first.
int compare(const QVariant &a, const QVariant &b);

} // namespace ReportExpression

// A text object's text: literal pieces and the expressions between brackets.
struct ReportTextPiece
{
    QString literal;
    QString source; // the expression as written
    std::unique_ptr<ReportExprNode> expr;
};

// Splits a text into its pieces ("[[" stands for a bracket of the text). False with the reason and the
// expression that failed.
bool parseReportText(const QString &text, std::vector<ReportTextPiece> *pieces, QString *reason, QString *failed);
