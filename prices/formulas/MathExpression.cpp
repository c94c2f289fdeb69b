/*
 * Works out a formula given as text and returns the result as text with a decimal comma, along
 * with a status code. CalculateExpression drops spaces, puts in the constants and lower-cases the
 * text; expandLevel then replaces each parenthesis, innermost first, by its value in square
 * brackets. evaluateFlat handles what has no parentheses: it normalises signs, splits the text
 * into tokens and shortens that list, functions first, then factorials, then one operator at a
 * time. Values pass between these steps as text, written by MathNumberText and read by
 * MathReadNumber, so each step rounds to fifteen significant digits. The first code other than
 * MathOk ends the calculation.
 */
#include "prices/formulas/MathExpression.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Longer tokens are cut to this many characters, bracketed values included.
constexpr int kTokenLimit = 255;
// 12! is 479001600; 13! is 6227020800, above the limit of 4294967295.
constexpr int kLargestFactorial = 12; // 13! no longer fits the unsigned 32-bit product

// Character classes of the tokeniser: a token ends where the class changes; a character of no class
// (the "E" of an exponent) goes on with the token it is in.
enum CharClass { NoClass, Factorial, Times, Plus, Minus, Divide, Power, Digit, Letter };

// The comma counts as a digit, which keeps "1,5" in one token. A point has no class: rewritten()
// turns it into a comma before the text is split. Capitals have none either, as the text is
// lower-cased first.
CharClass classOf(QChar c)
{
    switch (c.unicode()) {
    case '!':
        return Factorial;
    case '*':
        return Times;
    case '+':
        return Plus;
    case '-':
        return Minus;
    case '/':
        return Divide;
    case '^':
        return Power;
    case ',':
        return Digit;
    default:
        break;
    }
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return Digit;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return Letter;
    return NoClass;
}

// Judges by the first character only, to tell a signed number such as "-5" from the operator "-".
// Whether the whole token reads as a number is left to MathReadNumber.
bool isNumberToken(const QString &t)
{
    if (t.isEmpty())
        return false;
    const QChar c = t.front();
    if (c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.'))
        return true;
    return (c == QLatin1Char('+') || c == QLatin1Char('-')) && t.size() > 1;
}

bool isNameToken(const QString &t)
{
    return !t.isEmpty() && classOf(t.front()) == Letter;
}

// A value to write back: its text, or the failure the value stands for.
qint16 written(long double v, QString &text)
{
    // Must come before the conversion, because MathNumberText turns infinity and NaN into "0" and
    // an overflow would pass as a real result.
    if (!std::isfinite(v))
        return MathFailure;
    text = MathNumberText(v);
    return MathOk;
}

qint16 number(const QString &token, long double *v)
{
    return MathReadNumber(token, v) ? MathOk : MathFailure;
}

// Angles are in radians. An unknown name gives MathFailure. A new function name must contain
// neither "e" nor "pi", since CalculateExpression replaces those by constants before names are
// recognised.
qint16 applyFunction(const QString &name, long double x, long double *result)
{
    if (name == QLatin1String("ln")) {
        if (x <= 0)
            return MathDomain;
        *result = std::log(x);
    } else if (name == QLatin1String("sin")) {
        *result = std::sin(x);
    } else if (name == QLatin1String("cos")) {
        *result = std::cos(x);
    } else if (name == QLatin1String("tan")) {
        if (std::cos(x) == 0)
            return MathDomain;
        *result = std::tan(x);
    } else if (name == QLatin1String("ctg")) {
        const long double s = std::sin(x);
        if (s == 0)
            return MathDomain;
        *result = std::cos(x) / s;
    } else if (name == QLatin1String("abs")) {
        *result = std::fabs(x);
    } else if (name == QLatin1String("sqrt")) {
        if (x < 0)
            return MathDomain;
        *result = std::sqrt(x);
    } else {
        return MathFailure;
    }
    return MathOk;
}

qint16 applyOperator(QChar op, long double a, long double b, long double *result)
{
    switch (op.unicode()) {
    case '^':
        // Catches roots of negative numbers such as (-4)^0,5. Other powers without a real value,
        // such as (-8)^1,5, come out of pow as NaN, and written() reports them as MathFailure; so
        // does the infinity of 0^(-1).
        if (a < 0 && b > 0 && b < 1)
            return MathNegative;
        *result = std::pow(a, b);
        break;
    case '/':
        if (b == 0)
            return MathDivision;
        *result = a / b;
        break;
    case '*':
        *result = a * b;
        break;
    case '-':
        *result = a - b;
        break;
    default:
        *result = a + b;
        break;
    }
    return MathOk;
}

// Whether an exponent's digits (after an optional sign) begin at `i`.
bool exponentAt(const QString &text, qsizetype i)
{
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
}

// Whether the "e" at `i` is an exponent's: after a number's digit or point, before its digits or sign.
bool exponentMark(const QString &text, qsizetype i)
{
    // Decides between exponent and constant: "2e3" is 2000 and "2e+1" is 20, not twice the
    // constant or the constant plus 1. In "2*e" no digit stands before the letter, so it is the
    // constant.
    if (i == 0)
        return false;
    const QChar before = text[i - 1];
    return (classOf(before) == Digit || before == QLatin1Char('.')) && exponentAt(text, i + 1);
}

// Splits "2*sin[0,5]" into "2", "*", "sin" and "0,5". Neighbours of one class share a token, so
// "3!!" yields "3" and "!!", which no reduction matches. A leading sign works through the added
// zero: "-5+3" becomes 0-5+3.
QStringList tokens(const QString &text)
{
    QStringList list;
    QString current;
    // -1 means that no token has been started, which differs from NoClass, the class of a token
    // begun by an unclassified character.
    int currentClass = -1;
    const auto flush = [&] {
        if (!current.isEmpty())
            list << current.left(kTokenLimit);
        current.clear();
        currentClass = -1;
    };
    // A leading sign gets a zero to its left.
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        list << QStringLiteral("0");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('[')) {
            // A bracketed value is one token, its sign included.
            flush();
            // A bracket left open runs to the end of the text. An empty pair gives an empty token,
            // which is later refused as a number.
            qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                end = text.size();
            list << text.mid(i + 1, end - i - 1).left(kTokenLimit);
            i = end;
            continue;
        }
        // An exponent stays in its number, its sign too: 1e3, 1,5e-7.
        if (c == QLatin1Char('e') && currentClass == Digit && exponentMark(text, i)) {
            current += c;
            // exponentMark has already seen a digit or a signed digit after the "e", so the next
            // index exists. The class stays Digit and the exponent's digits join the same token.
            if (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-'))
                current += text[++i];
            continue;
        }
        const CharClass cls = classOf(c);
        if (cls != NoClass && !current.isEmpty() && cls != currentClass)
            flush();
        current += c;
        // An unclassified character inside a token leaves the class as it was, so the next
        // classified one is compared with the token's own class.
        if (cls != NoClass || currentClass < 0)
            currentClass = cls;
    }
    flush();
    return list;
}

// Whether any rewrite rule finds something in the text (most formulas hold none).
bool needsRewrite(const QString &text)
{
    // Has to find everything the rules in rewritten() replace; a rule added there without a test
    // here would be skipped for texts with no other match.
    QChar previous;
    for (const QChar c : text) {
        if (c == QLatin1Char(':') || c == QLatin1Char('.'))
            return true;
        if ((c == QLatin1Char('*') || c == QLatin1Char('[') || c == QLatin1Char(']')) && previous == c)
            return true;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
            (previous == QLatin1Char('+') || previous == QLatin1Char('-')))
            return true;
        previous = c;
    }
    return false;
}

QString rewritten(QString text)
{
    if (!needsRewrite(text))
        return text;
    static const QList<QPair<QString, QString>> rules = {
        {QStringLiteral("+-"), QStringLiteral("-")}, {QStringLiteral("-+"), QStringLiteral("-")},
        {QStringLiteral("--"), QStringLiteral("+")}, {QStringLiteral("++"), QStringLiteral("+")},
        {QStringLiteral("[["), QStringLiteral("[")}, {QStringLiteral("]]"), QStringLiteral("]")},
        {QStringLiteral(":"), QStringLiteral("/")},  {QStringLiteral("**"), QStringLiteral("^")},
        {QStringLiteral("."), QStringLiteral(",")}};
    // One replacement can make room for another: "1---2" becomes "1+-2" in the first pass and
    // "1-2" in the second. The loop ends because each rule either shortens the text or removes a
    // character that no rule puts back.
    for (;;) {
        const QString before = text;
        for (const auto &[from, to] : rules)
            text.replace(from, to);
        if (text == before)
            return text;
    }
}

// One level of operators: every "a op b" from the left, again until a scan changes nothing.
qint16 reduceOperators(QStringList &list, QChar op)
{
    const QString opText(op);
    for (bool reduced = true; reduced && list.size() > 1;) {
        reduced = false;
        for (qsizetype i = 1; i + 1 < list.size() && list.size() > 1;) {
            if (list[i] != opText) {
                ++i;
                continue;
            }
            // A sign right after an operator is a token of its own, so "2*-3" ends here with
            // MathOperand; "2*(-3)" works because the bracketed value keeps its sign.
            if (!isNumberToken(list[i - 1]) || !isNumberToken(list[i + 1]))
                return MathOperand;
            long double a = 0, b = 0, r = 0;
            if (qint16 code = number(list[i - 1], &a); code != MathOk)
                return code;
            if (qint16 code = number(list[i + 1], &b); code != MathOk)
                return code;
            if (qint16 code = applyOperator(op, a, b, &r); code != MathOk)
                return code;
            QString text;
            if (qint16 code = written(r, text); code != MathOk)
                return code;
            list[i - 1] = text;
            // The index stays put: the result is at i - 1 and the next operator has moved to i. So
            // equal operators go from the left: 8/4/2 is 2/2, then 1, and 2^3^2 is 8^2, which is
            // 64.
            list.remove(i, 2);
            reduced = true;
        }
    }
    return MathOk;
}

// A function takes just the token after it, before any operator is applied: "sin[2]^2" squares the
// sine. A name with nothing after it stays in the list and ends as MathOperand.
qint16 reduceFunctions(QStringList &list)
{
    for (bool reduced = true; reduced && list.size() > 1;) {
        reduced = false;
        for (qsizetype i = 0; i + 1 < list.size() && list.size() > 1;) {
            if (!isNameToken(list[i])) {
                ++i;
                continue;
            }
            long double x = 0, r = 0;
            if (qint16 code = number(list[i + 1], &x); code != MathOk)
                return code;
            if (qint16 code = applyFunction(list[i], x, &r); code != MathOk)
                return code;
            QString text;
            if (qint16 code = written(r, text); code != MathOk)
                return code;
            list[i] = text;
            list.removeAt(i + 1);
            reduced = true;
            ++i;
        }
    }
    return MathOk;
}

// Runs before the powers, so 2^3! is 2^6, which is 64.
qint16 reduceFactorials(QStringList &list)
{
    for (bool reduced = true; reduced && list.size() > 1;) {
        reduced = false;
        for (qsizetype i = 1; i < list.size() && list.size() > 1;) {
            if (list[i] != QLatin1String("!")) {
                ++i;
                continue;
            }
            if (!isNumberToken(list[i - 1]))
                return MathOperand;
            long double x = 0;
            if (qint16 code = number(list[i - 1], &x); code != MathOk)
                return code;
            if (x < 0)
                return MathNegative;
            // Fractions are cut off, not refused: 3,7! gives 3!, which is 6, and anything below 13
            // still fits.
            if (x >= kLargestFactorial + 1)
                return MathFailure;
            quint32 product = 1;
            for (quint32 n = 2; n <= quint32(x); ++n)
                product *= n;
            list[i - 1] = QString::number(product);
            list.removeAt(i);
            reduced = true;
        }
    }
    return MathOk;
}

// A text without brackets. An empty text is an empty result.
qint16 evaluateFlat(const QString &text, QString &result)
{
    result.clear();
    if (text.isEmpty())
        return MathOk;
    QStringList list = tokens(rewritten(text));
    qint16 code = reduceFunctions(list);
    if (code == MathOk)
        code = reduceFactorials(list);
    // Division goes before multiplication and subtraction before addition, which keeps the usual
    // results: 1+2-3 becomes 1+(-1), and 2*6/4 becomes 2*1,5.
    for (const QChar op : {QLatin1Char('^'), QLatin1Char('/'), QLatin1Char('*'), QLatin1Char('-'), QLatin1Char('+')}) {
        if (code != MathOk || list.size() <= 1)
            break;
        code = reduceOperators(list, op);
    }
    // Set on failure too, so the caller gets the first token as far as the reduction came.
    result = list.value(0);
    if (code != MathOk)
        return code;
    // What the levels could not bring down to one number is no value.
    long double v = 0;
    // Two values side by side leave two tokens: "2pi" fails here with MathOperand and is not
    // multiplied.
    if (list.size() != 1 || !isNumberToken(result))
        return MathOperand;
    // Checks the spelling of a lone number, which no reduction has read: "1,2,3" fails. A valid
    // one is returned as written, so "1,50" keeps its zero.
    return number(result, &v);
}

// The text of one bracket level with every inner level evaluated and written back as "[value]".
struct BracketScan
{
    // Only a reference: the text must live as long as the scan.
    const QString &text;
    // Shared by all levels of the recursion, so an outer level goes on right behind the
    // parenthesis its inner level closed.
    qsizetype pos = 0;
    qint16 code = MathOk;
    QString failed; // what a failed inner evaluation reached
};

// Turns "2*(1+3)" into "2*[4]". Each "(" calls the method again, so the recursion is as deep as
// the nesting. An error sets scan.code, which stops every level on the way out.
QString expandLevel(BracketScan &scan)
{
    QString out;
    while (scan.pos < scan.text.size() && scan.code == MathOk) {
        const QChar c = scan.text[scan.pos++];
        if (c == QLatin1Char('(')) {
            const QString inner = expandLevel(scan);
            if (scan.code != MathOk)
                break;
            QString value;
            scan.code = evaluateFlat(inner, value);
            if (scan.code != MathOk) {
                scan.failed = value;
                break;
            }
            // The brackets keep the value in one token: "2*(0-3)" becomes "2*[-3]", where a bare
            // "2*-3" would be refused.
            out += QLatin1Char('[') + value + QLatin1Char(']');
        } else if (c == QLatin1Char(')')) {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

// The early return refuses ")(", whose counts match but whose order does not. expandLevel relies
// on this check, since a stray ")" would end its outermost level early.
bool balanced(const QString &text)
{
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return depth == 0;
}

} // namespace

// Prints in scientific form first and then places the comma itself: 1234.5 gives the digits 12345
// and exponent 3, hence "1234,5". Zero of either sign gives "0".
QString MathNumberText(long double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen significant digits: d.dddddddddddddde[+-]x
    char printed[64];
    const std::to_chars_result r =
        std::to_chars(printed, printed + sizeof printed, value, std::chars_format::scientific, 14);
    const char *p = printed;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[16];
    int count = 0;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    // The printed text has no terminating zero: the exponent is read within it.
    int exponent = 0;
    if (p < r.ptr && *p == 'e') {
        ++p;
        if (p < r.ptr && *p == '+')
            ++p;
        std::from_chars(p, r.ptr, exponent);
    }
    // Drops the trailing zeros of the fifteen digits but keeps at least one digit.
    while (count > 1 && digits[count - 1] == '0')
        --count;
    char out[48];
    int n = 0;
    if (negative)
        out[n++] = '-';
    // Plain notation covers exponents -5 to 14: 0,00001 is written out, while a tenth of it
    // becomes "1E-6", and 10 to the power 15 becomes "1E15".
    if (exponent >= 15 || exponent < -5) {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = ',';
            for (int i = 1; i < count; ++i)
                out[n++] = digits[i];
        }
        n += std::snprintf(out + n, sizeof out - size_t(n), "E%d", exponent);
    } else if (exponent >= 0) {
        // Zeros trimmed above come back before the comma: digits 12 with exponent 3 give "1200".
        for (int i = 0; i <= exponent; ++i)
            out[n++] = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            out[n++] = ',';
            for (int i = exponent + 1; i < count; ++i)
                out[n++] = digits[i];
        }
    } else {
        out[n++] = '0';
        out[n++] = ',';
        // With exponent -2 one zero follows the comma, so the digit 5 gives "0,05".
        for (int i = 0; i < -exponent - 1; ++i)
            out[n++] = '0';
        for (int i = 0; i < count; ++i)
            out[n++] = digits[i];
    }
    return QString::fromLatin1(out, n);
}

// Accepts a text only if all of it is a number, with comma or point, and builds a copy with a
// point for strtold. The value is written on success only.
bool MathReadNumber(QStringView text, long double *value)
{
    QByteArray plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        plain += char(text[i++].unicode());
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
            plain += char(c.unicode());
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !point) {
            point = true;
            plain += '.';
        } else {
            break;
        }
    }
    // A lone sign or comma has no digits and is refused, while ",5" and "5," pass.
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            plain += char(text[i++].unicode());
        bool exponentDigits = false;
        for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
            exponentDigits = true;
            plain += char(text[i].unicode());
        }
        if (!exponentDigits)
            return false;
    }
    if (i != text.size())
        return false;
    char *end = nullptr;
    const long double v = std::strtold(plain.constData(), &end);
    // Refuses a number strtold did not read to its end, and one too large for the type, which
    // comes back infinite.
    if (end != plain.constData() + plain.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

qint16 CalculateExpression(const QString &expression, QString &result)
{
    result.clear();
    if (expression.isEmpty())
        return MathEmpty;
    if (!balanced(expression))
        return MathUnbalanced;
    QString text;
    text.reserve(expression.size());
    // Spaces go everywhere, also inside numbers, so "1 000" reads as 1000.
    for (const QChar c : expression) {
        if (!c.isSpace())
            text += c;
    }
    // The constants are replaced before the text is lower-cased: "PI" and "E" are no constants. Each becomes a
    // bracketed value, so one next to a number stays apart from it ("2pi" is no 23,14...); an "e" between a
    // number and an exponent's digits is the exponent.
    static const QString pi = QLatin1Char('[') + MathNumberText(3.14159265358979323846264338327950288L) + QLatin1Char(']');
    static const QString e = QLatin1Char('[') + MathNumberText(2.71828182845904523536028747135266250L) + QLatin1Char(']');
    text.replace(QStringLiteral("pi"), pi);
    // After a replacement the search resumes behind the inserted value, and an exponent's "e" is
    // stepped over.
    for (qsizetype i = text.indexOf(QLatin1Char('e')); i >= 0; i = text.indexOf(QLatin1Char('e'), i)) {
        if (exponentMark(text, i)) {
            ++i;
        } else {
            text.replace(i, 1, e);
            i += e.size();
        }
    }
    // Reached with an expression made of spaces only, which counts as empty too.
    if (text.isEmpty())
        return MathEmpty;
    // Lets "SIN" work as "sin" and "1E5" as 1e5. "PI" becomes "pi" too late to be replaced and
    // stays an unknown name.
    text = text.toLower();
    BracketScan scan{text};
    const QString flat = expandLevel(scan);
    if (scan.code != MathOk) {
        // Hands on what the failed parenthesis had reached, as evaluateFlat does for the outermost
        // level.
        result = scan.failed;
        return scan.code;
    }
    return evaluateFlat(flat, result);
}
