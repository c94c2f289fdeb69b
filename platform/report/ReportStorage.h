#pragma once

#include <QByteArray>
#include <QString>

// How a template travels in the shop's report table: Base64 of the standard alphabet with "=" padding, a
// carriage return and a line feed after every 76 characters (none after the last line).
namespace ReportStorage {

QString encode(const QByteArray &bytes);
// The bytes of a stored text; line breaks (CR and LF) are passed over. False for anything else that is
// not Base64: a damaged text never reads as an empty template that a save would then write over it.
bool decode(const QString &text, QByteArray *bytes);

// The largest template file imported (16 MB): templates are text, and the whole set travels at once.
inline constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

} // namespace ReportStorage
