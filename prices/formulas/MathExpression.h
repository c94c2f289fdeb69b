#pragma once

#include <QString>
#include <QStringView>

// The arithmetic of price formulas: a text such as "12,5*(100+7)/100" (after a goods row's values were put
// into its placeholders) turned into a number text. Blanks are ignored, "," and "." are decimal marks, the
// functions are ln, sin, cos, tan, ctg, abs and sqrt (angles in radians) and the constants "pi" and "e"
// (in lower case only). Bracketed parts are evaluated from the inside out; a text without brackets is
// reduced operator level by operator level: functions, "!", "^", "/", "*", "-", "+", each level from left
// to right (so 8-2-1 is 5, 2^3^2 is 64, and "/" goes before "*"). No state is kept between calls.

enum MathExpressionCode : qint16 {
    MathOk = 0,
    MathUnbalanced = 1, // the brackets do not pair
    MathEmpty = 2,      // nothing but blanks
    MathFailure = 3,    // an unknown function, a text that is no number, an overflow, an impossible power,
                        // a factorial above 12! (it does not fit the 32-bit product)
    MathDomain = 4,     // ln of a value not above 0, sqrt of a negative one, tan where cos is 0, ctg where sin is 0
    MathDivision = 5,   // division by zero
    MathNegative = 6,   // factorial of a negative value; a negative base to a power between 0 and 1
    MathOperand = 7,    // an operand that is not a number, or a text that does not come to one number
                        // ("2(3)", "5*", "PI")
};

// The value of the expression as a number text in result, and 0; otherwise one of the codes above, with the
// result empty for codes 1 and 2 and holding no value for the others.
qint16 CalculateExpression(const QString &expression, QString &result);

// A value as the evaluator writes it: at most 15 significant digits, "," as the decimal mark, no trailing
// zeros; magnitudes from 1E15 up and below 0,00001 as mantissa, "E" and exponent ("1,5E-7").
QString MathNumberText(long double value);

// Reads a number text: an optional sign, digits with at most one "," or ".", and an optional exponent
// ("E" or "e", a sign, digits). False for anything else and for a value beyond the range.
bool MathReadNumber(QStringView text, long double *value);
