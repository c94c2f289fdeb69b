#pragma once

#include <QString>

class QLineEdit;

// Edit masks as the shop keeps them for buyers' fields: the mask, then optionally ";" with 1 or 0 (whether
// a value keeps the mask's literal characters) and ";" with the character that marks an empty place ("_"
// unless given). Mask characters: L a letter, l a letter or none, A a letter or digit, a one or none,
// C any character, c any or none, 0 a digit, 9 a digit or none, # a digit, sign or none, > upper case from
// here, < lower case, <> as typed, \ the next character as it stands, ! (blanks trimmed) ignored, _ a blank;
// everything else stands as it is.
struct EditMask
{
    // Qt's input mask, with the empty-place character; empty when the text is no mask.
    QString inputMask;
    bool keepLiterals = true;

    // An empty text, a broken one (a lone "\" at the end, a flag other than 0 or 1, an empty-place
    // character that is not one character, more parts) or one without a place to type is no mask.
    static EditMask parse(const QString &text);
    bool isMask() const { return !inputMask.isEmpty(); }
};

// Gives the edit the mask of the text, or none when the text is no mask, so a broken mask never stops the
// user typing. Returns whether the edit took a mask.
bool ApplyEditMask(QLineEdit *edit, const QString &text);
