/*
 * Turns the text of a report expression into a tree of nodes, ties its names to the report and
 * computes its value as a QVariant. The stages run in order: parse() builds the tree by recursive
 * descent, bind() hands names and totals to a binder, and eval() walks the tree, reading fields,
 * variables and totals through a context. A name left unbound evaluates to null. Accumulator
 * gathers a total value by value, and parseReportText() cuts a text with bracketed expressions
 * into pieces whose expressions are parsed but still have to be bound.
 */
#include "platform/report/ReportExpression.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <limits>

namespace {

using Node = ReportExprNode;
using NodePtr = std::unique_ptr<Node>;

// What the parser has to know of a function: the operation stored in the node, and the inclusive
// range of its argument count.
struct FunctionInfo
{
    int function;
    int minArgs;
    int maxArgs;
};

// Keys are in upper case, and nameOrCall() looks them up by the upper-cased word, so function
// names ignore case. A new function needs an entry here and its own case in callFunction(), or it
// parses well but evaluates to null.
const QHash<QString, FunctionInfo> &functions()
{
    static const QHash<QString, FunctionInfo> table = {
        {QStringLiteral("IIF"), {Node::Iif, 3, 3}},       {QStringLiteral("UPPER"), {Node::Upper, 1, 1}},
        {QStringLiteral("LOWER"), {Node::Lower, 1, 1}},   {QStringLiteral("TRIM"), {Node::Trim, 1, 1}},
        {QStringLiteral("LENGTH"), {Node::Length, 1, 1}}, {QStringLiteral("SUBSTR"), {Node::Substr, 2, 3}},
        {QStringLiteral("ROUND"), {Node::Round, 1, 2}},   {QStringLiteral("ABS"), {Node::Abs, 1, 1}},
        {QStringLiteral("STR"), {Node::Str, 1, 1}},       {QStringLiteral("SUM"), {Node::Sum, 1, 1}},
        {QStringLiteral("COUNT"), {Node::Count, 0, 1}},   {QStringLiteral("AVG"), {Node::Avg, 1, 1}},
        {QStringLiteral("MIN"), {Node::Min, 1, 1}},       {QStringLiteral("MAX"), {Node::Max, 1, 1}},
    };
    return table;
}

// A recursive descent parser with one method for each level of precedence, from the loosest, OR,
// through AND, NOT, comparison, + and -, * and /, down to the sign and the single value. A method
// returns null on failure, and its callers pass that null up without trying another reading.
class Parser
{
public:
    explicit Parser(const QString &text) : s(text) {}

    NodePtr parseAll()
    {
        NodePtr n = orExpr();
        // A complete expression may still leave text behind: "1 2" parses the 1 and stops, and the
        // rest is reported here instead of being dropped. The message quotes at most ten
        // characters of it.
        if (n && (skip(), pos < s.size()))
            return fail(QStringLiteral("unexpected \"%1\"").arg(s.mid(pos, 10)));
        return n;
    }

    QString reason;
    int errorAt = 0;

private:
    // The first reason and place are kept, as they come from the innermost failure. Returning null
    // lets callers fail and return in one statement.
    NodePtr fail(const QString &why)
    {
        if (reason.isEmpty()) {
            reason = why;
            errorAt = pos;
        }
        return nullptr;
    }

    void skip()
    {
        while (pos < s.size() && s.at(pos).isSpace())
            ++pos;
    }

    // Letters, digits, "_" and "$" continue a word. primary() is stricter about the first
    // character, which must be a letter or "_".
    bool isWordChar(QChar c) const { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

    // The keyword at the current place, as a whole word, taken when it is there.
    bool keyword(const char *word)
    {
        skip();
        const QLatin1String w(word);
        if (s.mid(pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        // Without this test the OR in a name such as ORDER would be taken as the operator.
        if (pos + w.size() < s.size() && isWordChar(s.at(pos + w.size())))
            return false;
        pos += int(w.size());
        return true;
    }

    // Compares characters alone, with no look at what follows, so callers must try longer symbols
    // before their prefixes.
    bool symbol(const char *sym)
    {
        skip();
        const QLatin1String w(sym);
        if (s.mid(pos, w.size()) != w)
            return false;
        pos += int(w.size());
        return true;
    }

    static NodePtr binary(int op, NodePtr l, NodePtr r)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Binary;
        n->op = op;
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }

    // Folding each new operand into l makes the operator group to the left: A OR B OR C becomes (A
    // OR B) OR C. andExpr(), additive() and multiplicative() build their chains the same way.
    NodePtr orExpr()
    {
        NodePtr l = andExpr();
        while (l && keyword("OR")) {
            NodePtr r = andExpr();
            if (!r)
                return nullptr;
            l = binary(Node::Or, std::move(l), std::move(r));
        }
        return l;
    }

    NodePtr andExpr()
    {
        NodePtr l = notExpr();
        while (l && keyword("AND")) {
            NodePtr r = notExpr();
            if (!r)
                return nullptr;
            l = binary(Node::And, std::move(l), std::move(r));
        }
        return l;
    }

    // NOT binds looser than a comparison, so NOT A = B means NOT (A = B). Calling itself allows
    // NOT NOT A.
    NodePtr notExpr()
    {
        if (keyword("NOT")) {
            NodePtr inner = notExpr();
            if (!inner)
                return nullptr;
            auto n = std::make_unique<Node>();
            n->kind = Node::Unary;
            n->op = Node::Not;
            n->args.push_back(std::move(inner));
            return n;
        }
        return comparison();
    }

    // Takes one comparison at most. In A = B = C the second "=" is left unread, and the caller
    // then reports it as unexpected or as a missing bracket.
    NodePtr comparison()
    {
        NodePtr l = additive();
        if (!l)
            return nullptr;
        // The two-character operators come first: were "<" tried before "<=", it would match and
        // leave a stray "=" for the operand.
        static const std::pair<const char *, int> ops[] = {{"<>", Node::Ne}, {"<=", Node::Le}, {">=", Node::Ge},
                                                           {"=", Node::Eq},  {"<", Node::Lt},  {">", Node::Gt}};
        for (const auto &[sym, op] : ops) {
            if (symbol(sym)) {
                NodePtr r = additive();
                return r ? binary(op, std::move(l), std::move(r)) : nullptr;
            }
        }
        return l;
    }

    // Grouping to the left matters for subtraction: 10 - 3 - 2 is (10 - 3) - 2, which is 5, not 9.
    NodePtr additive()
    {
        NodePtr l = multiplicative();
        while (l) {
            int op;
            if (symbol("+"))
                op = Node::Add;
            else if (symbol("-"))
                op = Node::Sub;
            else
                break;
            NodePtr r = multiplicative();
            if (!r)
                return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }

    NodePtr multiplicative()
    {
        NodePtr l = unary();
        while (l) {
            int op;
            if (symbol("*"))
                op = Node::Mul;
            else if (symbol("/"))
                op = Node::Div;
            else
                break;
            NodePtr r = unary();
            if (!r)
                return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }

    // The sign belongs to the operand and binds tighter than * and /, so -2 * 3 is (-2) * 3.
    // Number literals themselves carry no sign.
    NodePtr unary()
    {
        if (symbol("-")) {
            NodePtr inner = unary();
            if (!inner)
                return nullptr;
            auto n = std::make_unique<Node>();
            n->kind = Node::Unary;
            n->op = Node::Neg;
            n->args.push_back(std::move(inner));
            return n;
        }
        return primary();
    }

    NodePtr constant(const QVariant &v)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Constant;
        n->value = v;
        return n;
    }

    // The first character decides the kind of value. A bracketed expression starts again at the
    // loosest level, which is how brackets override precedence; they leave no node of their own in
    // the tree.
    NodePtr primary()
    {
        skip();
        if (pos >= s.size())
            return fail(QStringLiteral("the expression ends too early"));
        const QChar c = s.at(pos);
        if (c == QLatin1Char('(')) {
            ++pos;
            NodePtr inner = orExpr();
            if (!inner)
                return nullptr;
            if (!symbol(")"))
                return fail(QStringLiteral("\")\" is missing"));
            return inner;
        }
        if (c == QLatin1Char('\''))
            return stringLiteral();
        if (c.isDigit() || (c == QLatin1Char('.') && pos + 1 < s.size() && s.at(pos + 1).isDigit()))
            return numberLiteral();
        if (c.isLetter() || c == QLatin1Char('_'))
            return nameOrCall();
        return fail(QStringLiteral("unexpected \"%1\"").arg(c));
    }

    NodePtr stringLiteral()
    {
        QString text;
        ++pos;
        while (pos < s.size()) {
            const QChar c = s.at(pos++);
            if (c == QLatin1Char('\'')) {
                // Two quotes in a row stand for one quote within the text: 'it''s' gives it's. A
                // single one ends it.
                if (pos < s.size() && s.at(pos) == QLatin1Char('\'')) {
                    text += c;
                    ++pos;
                    continue;
                }
                return constant(text);
            }
            text += c;
        }
        return fail(QStringLiteral("a text is not closed"));
    }

    NodePtr numberLiteral()
    {
        const int start = pos;
        bool real = false;
        while (pos < s.size() && s.at(pos).isDigit())
            ++pos;
        if (pos < s.size() && s.at(pos) == QLatin1Char('.')) {
            real = true;
            ++pos;
            while (pos < s.size() && s.at(pos).isDigit())
                ++pos;
        }
        if (pos < s.size() && (s.at(pos) == QLatin1Char('e') || s.at(pos) == QLatin1Char('E'))) {
            int p = pos + 1;
            if (p < s.size() && (s.at(p) == QLatin1Char('+') || s.at(p) == QLatin1Char('-')))
                ++p;
            // The exponent is taken when a digit follows its optional sign. In "2e" the number is
            // 2 and the "e" stays unread, because pos moves after this check and not before.
            if (p < s.size() && s.at(p).isDigit()) {
                real = true;
                pos = p;
                while (pos < s.size() && s.at(pos).isDigit())
                    ++pos;
            }
        }
        const QString text = s.mid(start, pos - start);
        // Whole numbers stay qint64, which keeps them exact. One too large for that, such as
        // 9223372036854775808, falls through and is read as a double.
        if (!real) {
            bool ok = false;
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return constant(v);
        }
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(QStringLiteral("\"%1\" is no number").arg(text));
        return constant(v);
    }

    QString word()
    {
        const int start = pos;
        while (pos < s.size() && isWordChar(s.at(pos)))
            ++pos;
        return s.mid(start, pos - start);
    }

    // Reads a constant word, a QUERY.FIELD pair, a call or a plain name, tested in that order.
    // NULL, TRUE and FALSE therefore cannot serve as unqualified names, though they can stand
    // after the dot.
    NodePtr nameOrCall()
    {
        QString first = word();
        const QString upper = first.toUpper();
        if (upper == QLatin1String("NULL"))
            return constant(QVariant());
        if (upper == QLatin1String("TRUE"))
            return constant(true);
        if (upper == QLatin1String("FALSE"))
            return constant(false);
        // No blank inside QUERY.FIELD.
        if (pos + 1 < s.size() && s.at(pos) == QLatin1Char('.') &&
            (s.at(pos + 1).isLetter() || s.at(pos + 1) == QLatin1Char('_'))) {
            ++pos;
            auto n = std::make_unique<Node>();
            n->kind = Node::Name;
            n->qualifier = first;
            n->name = word();
            return n;
        }
        // Blanks may stand between a function's name and its bracket. Without a bracket the word
        // is a plain name, even when it is spelled like a function.
        const int save = pos;
        skip();
        if (pos < s.size() && s.at(pos) == QLatin1Char('(')) {
            ++pos;
            auto n = std::make_unique<Node>();
            n->kind = Node::Call;
            n->name = first;
            const auto f = functions().constFind(upper);
            if (f == functions().constEnd()) {
                // Moves the error place back to the end of the unknown name, before the blanks and
                // the bracket.
                pos = save;
                return fail(QStringLiteral("there is no function %1").arg(first));
            }
            n->op = f->function;
            // An immediate closing bracket means no arguments, as in COUNT(). Otherwise the loop
            // wants an expression after each comma, so a trailing comma is an error.
            if (!symbol(")")) {
                do {
                    NodePtr arg = orExpr();
                    if (!arg)
                        return nullptr;
                    n->args.push_back(std::move(arg));
                } while (symbol(","));
                if (!symbol(")"))
                    return fail(QStringLiteral("\")\" is missing"));
            }
            // The count is checked here so that callFunction() can index args directly. SUBSTR
            // with one argument is refused with "SUBSTR takes 2 to 3 values".
            if (int(n->args.size()) < f->minArgs || int(n->args.size()) > f->maxArgs)
                return fail(QStringLiteral("%1 takes %2 values")
                                .arg(first)
                                .arg(f->minArgs == f->maxArgs
                                         ? QString::number(f->minArgs)
                                         : QStringLiteral("%1 to %2").arg(f->minArgs).arg(f->maxArgs)));
            return n;
        }
        pos = save;
        auto n = std::make_unique<Node>();
        n->kind = Node::Name;
        n->name = first;
        return n;
    }

    // A reference, not a copy: the text given to the constructor must outlive the parser.
    const QString &s;
    int pos = 0;
};

// The one text form of a value, used for joining, text functions and comparison. Null becomes an
// empty text and a boolean "1" or "0".
QString asText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Fifteen significant digits hide the rounding noise of binary fractions: 0.1 + 0.2 prints
        // as 0.3.
        return QString::number(d, 'g', 15);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// True for types whose values fit qint64, as callers go on to use toLongLong(). ULongLong is left
// out for that reason; isNumber() accepts it and it is computed as a double.
bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// Adds, subtracts, multiplies or divides, giving null for operands it cannot use. Booleans are not
// numbers here, so TRUE + 1 is null.
QVariant arithmetic(int op, const QVariant &l, const QVariant &r)
{
    // One text operand is enough to make + a join: 'No. ' + 5 gives "No. 5". This comes before the
    // number test, which would turn such a pair into null.
    if (op == Node::Add && (isText(l) || isText(r)))
        return QVariant(asText(l) + asText(r));
    if (!ReportExpression::isNumber(l) || !ReportExpression::isNumber(r))
        return QVariant();
    // Integers are computed exactly, and a result beyond qint64 falls through to the double
    // computation. Division skips this branch, so 7 / 2 is 3.5 and not 3.
    if (op != Node::Div && isInteger(l) && isInteger(r)) {
        const qint64 a = l.toLongLong(), b = r.toLongLong();
        qint64 out = 0;
        const bool overflow = op == Node::Add   ? __builtin_add_overflow(a, b, &out)
                              : op == Node::Sub ? __builtin_sub_overflow(a, b, &out)
                                                : __builtin_mul_overflow(a, b, &out);
        if (!overflow)
            return QVariant(out);
    }
    const double a = l.toDouble(), b = r.toDouble();
    switch (op) {
    case Node::Add:
        return a + b;
    case Node::Sub:
        return a - b;
    case Node::Mul:
        return a * b;
    default:
        // Dividing by zero gives null rather than an infinity that would spread through later
        // results.
        return b == 0 ? QVariant() : QVariant(a / b);
    }
}

QVariant callFunction(const Node &n, const ReportEvalContext &c)
{
    using ReportExpression::eval;
    switch (n.op) {
    case Node::Iif:
        // Evaluates the chosen branch and leaves the other untouched.
        return ReportExpression::truth(eval(*n.args[0], c)) ? eval(*n.args[1], c) : eval(*n.args[2], c);
    case Node::Upper:
        return asText(eval(*n.args[0], c)).toUpper();
    case Node::Lower:
        return asText(eval(*n.args[0], c)).toLower();
    case Node::Trim:
        return asText(eval(*n.args[0], c)).trimmed();
    case Node::Length:
        return qint64(asText(eval(*n.args[0], c)).size());
    case Node::Substr: {
        const QString text = asText(eval(*n.args[0], c));
        // Positions count from 1: SUBSTR('invoice', 3, 2) takes two characters from index 2 and
        // gives "vo". A start before 1 or past the end, or a count of zero or less, gives an empty
        // text.
        const qint64 from = eval(*n.args[1], c).toLongLong();
        const qint64 count = n.args.size() > 2 ? eval(*n.args[2], c).toLongLong() : text.size();
        if (from < 1 || count <= 0 || from > text.size())
            return QString();
        return text.mid(qsizetype(from - 1), qsizetype(qMin<qint64>(count, text.size())));
    }
    case Node::Round: {
        const QVariant v = eval(*n.args[0], c);
        if (!ReportExpression::isNumber(v))
            return QVariant();
        const qint64 digits = n.args.size() > 1 ? eval(*n.args[1], c).toLongLong() : 0;
        if (digits < 0 || digits > 15)
            return QVariant();
        // Scales, rounds and scales back: ROUND(12.346, 2) goes through 1234.6 and 1235 to 12.35.
        // Halves go away from zero, so -2.5 becomes -3.
        const double scale = std::pow(10.0, double(digits));
        const double r = std::round(v.toDouble() * scale) / scale;
        // Without decimals the result becomes an integer, provided it is small enough to fit
        // qint64; a larger one stays a double.
        return digits == 0 && std::fabs(r) < 9e18 ? QVariant(qint64(r)) : QVariant(r);
    }
    case Node::Abs: {
        const QVariant v = eval(*n.args[0], c);
        // The smallest qint64 has no positive counterpart of its type, so it goes on to the double
        // branch. Negation in eval() makes the same exception.
        if (isInteger(v) && v.toLongLong() != std::numeric_limits<qint64>::min())
            return qint64(std::llabs(v.toLongLong()));
        return ReportExpression::isNumber(v) ? QVariant(std::fabs(v.toDouble())) : QVariant();
    }
    case Node::Str:
        return asText(eval(*n.args[0], c));
    default:
        // A total left as a plain call ends here as null. Its value comes from the context once
        // the node is of kind Aggregate.
        return QVariant();
    }
}

} // namespace

namespace ReportExpression {

// Gives the tree to the caller, or null on failure. The reason and position are written on failure
// alone, and either pointer may be null.
std::unique_ptr<ReportExprNode> parse(const QString &text, QString *reason, int *position)
{
    Parser p(text);
    NodePtr n = p.parseAll();
    if (!n) {
        if (reason)
            *reason = p.reason.isEmpty() ? QStringLiteral("the expression cannot be read") : p.reason;
        if (position)
            *position = p.errorAt;
    }
    return n;
}

// Works from the leaves up, so the names inside a total have been bound before the total itself
// reaches the binder. It stops at the first failure, with earlier nodes already handed over;
// isFunction then tells whether failedName is a function or a name.
bool bind(ReportExprNode &node, ReportExprBinder &binder, QString *failedName, bool *isFunction)
{
    for (auto &arg : node.args) {
        if (!bind(*arg, binder, failedName, isFunction))
            return false;
    }
    if (node.kind == Node::Name && !binder.bindName(node)) {
        if (failedName)
            *failedName = node.qualifier.isEmpty() ? node.name : node.qualifier + QLatin1Char('.') + node.name;
        if (isFunction)
            *isFunction = false;
        return false;
    }
    if (node.isAggregate()) {
        // A total inside a total has no meaning of its own.
        for (const auto &arg : node.args) {
            if (arg->kind == Node::Aggregate) {
                if (failedName)
                    *failedName = node.name;
                if (isFunction)
                    *isFunction = true;
                return false;
            }
        }
        if (!binder.bindAggregate(node)) {
            if (failedName)
                *failedName = node.name;
            if (isFunction)
                *isFunction = true;
            return false;
        }
    }
    return true;
}

// Computes a node from its arguments, giving null instead of an error when a value cannot be had.
// The tree is not changed, so one bound tree can be evaluated again with another context.
QVariant eval(const ReportExprNode &n, const ReportEvalContext &c)
{
    switch (n.kind) {
    case Node::Constant:
        return n.value;
    case Node::Field:
        return c.field(n.a, n.b);
    case Node::Variable:
        return c.variable(n.a);
    case Node::Builtin:
        return c.builtin(n.op);
    case Node::Aggregate:
        return c.aggregate(n.a);
    case Node::Unary: {
        const QVariant v = eval(*n.args[0], c);
        if (n.op == Node::Not)
            return !truth(v);
        if (isInteger(v) && v.toLongLong() != std::numeric_limits<qint64>::min())
            return -v.toLongLong();
        return isNumber(v) ? QVariant(-v.toDouble()) : QVariant();
    }
    case Node::Binary: {
        // AND and OR skip the right side when the left one decides. Null counts as false, so the
        // result is a plain true or false, and NOT NULL is true.
        if (n.op == Node::And)
            return truth(eval(*n.args[0], c)) && truth(eval(*n.args[1], c));
        if (n.op == Node::Or)
            return truth(eval(*n.args[0], c)) || truth(eval(*n.args[1], c));
        const QVariant l = eval(*n.args[0], c);
        const QVariant r = eval(*n.args[1], c);
        // The range test needs the four arithmetic operators to lie together in the enumeration,
        // with Mul first and Sub last.
        if (n.op >= Node::Mul && n.op <= Node::Sub)
            return arithmetic(n.op, l, r);
        // Unlike in SQL, a comparison with null has a definite answer: NULL = NULL is true and
        // NULL <> 5 is true, while the ordering operators give false, even NULL <= NULL.
        if (l.isNull() || r.isNull())
            return n.op == Node::Eq ? l.isNull() && r.isNull() : n.op == Node::Ne ? l.isNull() != r.isNull() : false;
        const int k = compare(l, r);
        switch (n.op) {
        case Node::Eq:
            return k == 0;
        case Node::Ne:
            return k != 0;
        case Node::Lt:
            return k < 0;
        case Node::Gt:
            return k > 0;
        case Node::Le:
            return k <= 0;
        default:
            return k >= 0;
        }
    }
    case Node::Call:
        return callFunction(n, c);
    case Node::Name:
        break;
    }
    return QVariant();
}

bool isNumber(const QVariant &v)
{
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ||
           v.typeId() == QMetaType::ULongLong;
}

// Decides conditions for IIF, AND, OR and NOT. A text is true when it is not empty, so '0' is true
// while the number 0 is false.
bool truth(const QVariant &v)
{
    if (v.isNull())
        return false;
    // Has to come before the text test, where FALSE would be the non-empty text "0" and count as
    // true.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    return !asText(v).isEmpty();
}

// Orders two values; callers should use just the sign of the result. Null sorts before other
// values and equals null.
int compare(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Booleans join the numbers, so TRUE equals 1. Two integers are compared as such, since large
    // ones can lose digits as doubles.
    if ((isNumber(a) || a.typeId() == QMetaType::Bool) && (isNumber(b) || b.typeId() == QMetaType::Bool)) {
        if (isInteger(a) && isInteger(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Mixed types end up here as text, case-sensitively: 5 equals '5', but 10 sorts before '9'
    // because "1" precedes "9".
    return asText(a).compare(asText(b));
}

// Takes one row's value into the total. Nulls are skipped and not counted, so the average of 10,
// null and 20 is 15.
void Accumulator::add(const QVariant &v)
{
    if (function == Node::Count) {
        // COUNT() counts every row: its caller hands it TRUE.
        if (!v.isNull())
            ++count;
        return;
    }
    if (v.isNull())
        return;
    if (function == Node::Min || function == Node::Max) {
        if (!extreme.isValid() || extreme.isNull() ||
            (function == Node::Min ? compare(v, extreme) < 0 : compare(v, extreme) > 0))
            extreme = v;
        ++count;
        return;
    }
    if (!isNumber(v))
        return;
    ++count;
    // The double sum runs along from the first value, ready to take over when the integer sum can
    // no longer be used. For 1, 2 and 0.5 the integer sum stops at 3 while this one reaches 3.5.
    sum += v.toDouble();
    if (!real) {
        if (isInteger(v)) {
            // An overflow leaves a wrapped value in intSum; setting real makes result() use the
            // double sum instead.
            if (__builtin_add_overflow(intSum, v.toLongLong(), &intSum))
                real = true;
        } else {
            real = true;
        }
    }
}

// With no values taken in, a count or a sum is 0, while a minimum, maximum or average is null.
QVariant Accumulator::result() const
{
    switch (function) {
    case Node::Count:
        return count;
    case Node::Min:
    case Node::Max:
        return count ? extreme : QVariant();
    case Node::Avg:
        return count ? QVariant(sum / double(count)) : QVariant();
    default:
        if (!count)
            return qint64(0);
        return real ? QVariant(sum) : QVariant(intSum);
    }
}

} // namespace ReportExpression

// Each piece is literal text followed by an optional expression: "Total: [X] kg" becomes "Total: "
// with X, then " kg" with none. On failure it returns false with reason and failed set, so both
// must be valid pointers, and pieces may hold those made before the error.
bool parseReportText(const QString &text, std::vector<ReportTextPiece> *pieces, QString *reason, QString *failed)
{
    pieces->clear();
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // A doubled opening bracket stands for one literal "[". A closing bracket outside an
        // expression needs no doubling and is copied as it is.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        // The closing bracket is the first one outside a quoted text.
        int j = i + 1;
        // Lets a quoted text hold a bracket, as in [IIF(A, ']', B)]. A doubled quote flips the
        // flag twice and so leaves it unchanged.
        bool quoted = false;
        while (j < text.size() && (quoted || text.at(j) != QLatin1Char(']'))) {
            if (text.at(j) == QLatin1Char('\''))
                quoted = !quoted;
            ++j;
        }
        const QString source = text.mid(i + 1, j - i - 1);
        if (j >= text.size()) {
            *reason = QStringLiteral("\"]\" is missing");
            *failed = source;
            return false;
        }
        QString why;
        auto expr = ReportExpression::parse(source, &why);
        if (!expr) {
            *reason = why;
            *failed = source;
            return false;
        }
        ReportTextPiece piece;
        piece.literal = literal;
        piece.source = source;
        piece.expr = std::move(expr);
        pieces->push_back(std::move(piece));
        literal.clear();
        i = j + 1;
    }
    // Keeps the text after the last expression. An empty input also gets one empty piece, so a
    // successful call leaves at least one.
    if (!literal.isEmpty() || pieces->empty()) {
        ReportTextPiece piece;
        piece.literal = literal;
        pieces->push_back(std::move(piece));
    }
    return true;
}
