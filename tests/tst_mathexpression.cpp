// The expression evaluator of the price formulas as one table: results and codes, number texts, the order
// of operators, and the texts that come to no single number.

#include "prices/formulas/MathExpression.h"
#include "prices/formulas/PriceFormulas.h"

#include <QTest>

// QTest pairs each slot with the _data slot of the same name and runs it once per row, so a new
// case needs just a new row. The first pair checks codes and texts, the second what an amount read
// from such a text comes to.
class TestMathExpression : public QObject
{
    Q_OBJECT
private slots:
    void calculate_data();
    void calculate();
    void resultsReadAsAmounts_data();
    void resultsReadAsAmounts();
};

void TestMathExpression::calculate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("result");
    // Rows of this kind expect code 0 and the exact result text, with a comma as decimal separator
    // even where the expression has a point.
    const auto ok = [](const char *name, const char *expression, const char *result) {
        QTest::newRow(name) << QString::fromUtf8(expression) << 0 << QString::fromUtf8(result);
    };
    // The empty result is a filler here: calculate() compares texts for code 0 alone.
    const auto fails = [](const char *name, const char *expression, int code) {
        QTest::newRow(name) << QString::fromUtf8(expression) << code << QString();
    };
    ok("levels", "2+3*4", "14");
    ok("brackets", "(2+3)*4", "20");
    ok("nested brackets", "2*(3+(4-1))", "12");
    ok("blanks", " 2 * ( 3 + 4 ) ", "14");
    ok("leading sign", "-5+3", "-2");
    ok("negative in brackets", "2*(-3)", "-6");
    ok("negative power", "2^(-1)", "0,5");
    ok("point", "1.5*2", "3");
    ok("comma", "1,5*2", "3");
    ok("factorial", "5!", "120");
    ok("factorial of 0", "0!", "1");
    ok("factorial of the integer part", "2,9!", "2");
    // 12! is the last factorial that fits a signed 32-bit integer; 13! is 6227020800 and is
    // expected to fail with code 3 below.
    ok("largest factorial", "12!", "479001600");
    ok("pi", "pi", "3,14159265358979");
    ok("e", "e", "2,71828182845905");
    ok("colon divides", "10:4", "2,5");
    ok("two stars are a power", "2**3", "8");
    ok("two minuses", "2--3", "5");
    ok("minus from the left", "8-2-1", "5");
    // Powers group from the left: (2^3)^2 is 8^2 = 64, where grouping from the right would give
    // 2^9 = 512.
    ok("power from the left", "2^3^2", "64");
    ok("division from the left", "8/2/2", "2");
    ok("division before product", "8*2/4", "4");
    ok("minus before plus", "1+2-3", "0");
    ok("functions", "sqrt(16)+abs(-2)+ln(1)", "6");
    ok("nested functions", "sqrt(sqrt(16))", "2");
    ok("function of a sum", "cos(0)*(1+1)", "2");
    // Results carry fifteen significant digits, which hides binary noise such as
    // 0.30000000000000004 for 0,1+0,2.
    ok("fifteen digits", "1/3", "0,333333333333333");
    ok("rounded at the fifteenth", "2/3", "0,666666666666667");
    ok("no binary noise", "0,1+0,2", "0,3");
    // These four rows fix where the text changes form: 10^15 needs sixteen digits and turns to
    // 1E15, one less stays plain; 0,00001 stays plain while 1,5E-7 does not.
    ok("large in the exponent form", "10^15", "1E15");
    ok("largest without exponent", "10^15-1", "999999999999999");
    ok("small in the exponent form", "1,5*10^(-7)", "1,5E-7");
    ok("smallest without exponent", "1/100000", "0,00001");
    ok("a price formula", "12,5*(100+7)/100", "13,375");
    ok("a row's four fields", "71*1,3+1/10+1/1000-2", "90,401");
    // A signed number is accepted straight after a plus, so 92,4 - 1,999 = 90,401, yet 2*-3 below
    // is refused with code 7 and needs brackets.
    ok("sum of a negative", "92,4+-1,999", "90,401");
    ok("exponent", "1E3*2", "2000");
    ok("exponent with a sign", "1,5e-7*10^7", "1,5");
    ok("a field's value in the exponent form", "1E15/1E14+1e+1", "20");
    ok("e before a sign", "e+1", "3,71828182845905");
    fails("open bracket", "(1+2", 1);
    fails("close bracket", "1+2)", 1);
    // The brackets balance in number, so counting them is not enough: their order must be checked
    // too.
    fails("closed before opened", ")1+2(", 1);
    fails("empty", "", 2);
    fails("blanks only", "   ", 2);
    fails("unknown function", "foo(1)", 3);
    fails("not a number", "1,2,3+1", 3);
    fails("overflow", "10^4000*10^4000", 3);
    fails("factorial above 12", "13!", 3);
    // A negative base has two codes: exponent 1,5 gives 3, exponent 1/3 gives 6.
    fails("impossible power", "(-8)^(1,5)", 3);
    fails("ln of 0", "ln(0)", 4);
    fails("sqrt of a negative", "sqrt(-1)", 4);
    fails("ctg of 0", "ctg(0)", 4);
    fails("division by zero", "5/0", 5);
    fails("division by an empty field", "100/(0)", 5);
    fails("factorial of a negative", "(-1)!", 6);
    fails("root of a negative", "(-8)^(1/3)", 6);
    fails("sign after an operator", "2*-3", 7);
    fails("operator first", "*5", 7);
    fails("no operator between", "2(3)", 7);
    fails("nothing on the right", "5*", 7);
    fails("upper-case constant", "PI", 7);
    fails("name alone", "2+PI", 7);
    fails("empty brackets", "2*()", 7);
    fails("an empty field", "*1,1", 7);
    fails("a text", "Чай*2", 7);
    // In 1E3 the letter belongs to the number because digits follow it. Here none do, and the text
    // gets the code of a missing operator, as 2(3) does.
    fails("e after digits", "2e", 7);
    fails("pi after digits", "2pi", 7);
    fails("digits after pi", "pi2", 7);
}

void TestMathExpression::calculate()
{
    QFETCH(QString, expression);
    QFETCH(int, code);
    QFETCH(QString, result);
    // The starting text shows whether the call clears its output: codes 1 and 2 must leave it
    // empty, while for codes from 3 up the text is left unchecked.
    QString text = QStringLiteral("before");
    QCOMPARE(int(CalculateExpression(expression, text)), code);
    if (code == 0)
        QCOMPARE(text, result);
    else if (code <= 2)
        QVERIFY(text.isEmpty());
}

// What the callers read of a result: an amount rounded once to four decimals, ties to the even one.
void TestMathExpression::resultsReadAsAmounts_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<qint64>("units");
    QTest::newRow("plain") << "100*1,1" << qint64(1100000);
    // One unit is 0,0001, so this is half a unit and goes to the even 0; rounding halves up would
    // give 1. The next row is 1,5 units and goes to 2.
    QTest::newRow("tie to even, down") << "0,00005*1" << qint64(0);
    QTest::newRow("tie to even, up") << "0,00015*1" << qint64(2);
    QTest::newRow("more decimals") << "2/3" << qint64(6667);
    QTest::newRow("tiny in the exponent form") << "10^(-7)" << qint64(0);
    QTest::newRow("negative") << "-1/8" << qint64(-1250);
}

void TestMathExpression::resultsReadAsAmounts()
{
    QFETCH(QString, expression);
    QFETCH(qint64, units);
    QString text;
    QCOMPARE(int(CalculateExpression(expression, text)), 0);
    // No row expects -99 units, so a reader that reports success without writing the amount fails
    // the comparison.
    Money amount = Money::fromUnits(-99);
    QVERIFY2(PriceFormulas::ReadAmount(text, &amount), qPrintable(text));
    QCOMPARE(amount.units(), units);
}

QTEST_MAIN(TestMathExpression)
#include "tst_mathexpression.moc"
