#pragma once

#include <QByteArray>
#include <QString>

// Base64 of the standard alphabet with "=" padding, a carriage return and a line feed after every 76
// characters (none after the last line): how the shop keeps files in text columns (report templates,
// archived script sources).
namespace Base64Lines {

QString encode(const QByteArray &bytes);
// The bytes of a stored text; line breaks (CR and LF) are passed over. False for anything else that is
// not Base64: a damaged text never reads as empty data that a save would then write over it.
bool decode(const QString &text, QByteArray *bytes);

} // namespace Base64Lines
