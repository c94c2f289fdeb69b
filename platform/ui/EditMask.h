#pragma once

#include <QString>

// The shop's edit masks (a profile field's MASK_EDIT): "mask;keep literals;blank character", where the mask
// has 0 (a digit), 9 (a digit or nothing), L / l (a letter), A / a (a letter or digit), C / c (any character;
// the upper-case ones required), # (a digit, a sign or nothing), > and < (upper or lower case from here), <>
// (case as typed), \ (the next character as it is), ! (leading blanks; nothing here), _ (a blank) and any
// other character as it stands.
namespace EditMask {

// The mask as a Qt input mask (QLineEdit::setInputMask); empty for an empty mask or one that cannot be read
// (an editor with it takes any text, so a broken mask never blocks typing).
QString toInputMask(const QString &mask);

} // namespace EditMask
