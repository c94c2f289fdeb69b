#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class BrowserReadiness;
class EmbeddedBrowser;

// Text and file helpers shared by every window.

// Form URL encoding: a space becomes "+", ASCII letters, digits and "_" stay, every other byte becomes "%"
// and two upper-case hexadecimal digits. The text form encodes the UTF-8 bytes of the text.
QByteArray UrlEncode(const QByteArray &bytes);
QString UrlEncode(const QString &text);

QString SlashToBackslash(const QString &text);
QString BackslashToSlash(const QString &text);

// The text itself when it has at most n characters, else its first n characters and "...".
QString CutWithEllipsis(const QString &text, int n);
// The number a server's answer holds when it is a whole number above 0 (a new id, a count); else 0.
qint64 PositiveNumber(const QString &text);

// Every occurrence of what (case-sensitive, left to right, replacements never searched again) replaced by
// with; an empty what changes nothing.
QString ReplaceAll(const QString &text, const QString &what, const QString &with);

// The parts between the separators: an empty text gives one empty part, adjacent separators an empty part
// between them, a trailing separator an empty last part.
QStringList SplitByChar(const QString &text, QChar separator);

// The size in bytes of the first file matching the path (the file name may hold "*" and "?"); -1 when no
// file matches.
qint64 FileSizeOf(const QString &path);

// Moves a file or folder to the desktop's trash; false when it could not.
bool DeleteToRecycleBin(const QString &path);

// Creates or replaces the file with the text's UTF-8 bytes; the old file stays whole until the new one is
// complete. False when the file cannot be written.
bool SaveStringToFile(const QString &path, const QString &text);
// The whole file read as UTF-8; false (and the result emptied) when the file cannot be read.
bool LoadStringFromFile(const QString &path, QString &result);

// Waits, with the wait cursor and window messages processed in 50 ms steps, until the browser has finished
// loading and is no longer busy. False when that did not happen within timeoutMs.
bool WaitBrowserReady(BrowserReadiness &browser, int timeoutMs = 30000);
// The same for the program's embedded browser: its load signals tell when a load has ended.
bool WaitBrowserReady(EmbeddedBrowser *browser, int timeoutMs = 30000);
