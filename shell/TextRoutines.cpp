/*
 * Holds helpers for text, files and waiting on a browser that share no state between calls. The
 * text functions build new strings and leave their arguments alone, while the file functions
 * report failure through their return value. The wait for an EmbeddedBrowser wraps it in a small
 * adapter and passes it to the BrowserReadiness overload. That one polls between short nested
 * event loops, so other handlers of the program can run before it returns.
 */
#include "shell/TextRoutines.h"

#include "platform/browser/EmbeddedBrowser.h"
#include "shell/BrowserReadiness.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

QByteArray UrlEncode(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, so that the digit indexes stay within 0 to 15 for bytes of 0x80 and above:
        // 0xD0 gives 13 and 0, written as %D0.
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ') {
            out += '+';
        } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_') {
            out += char(b);
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

QString UrlEncode(const QString &text)
{
    return QString::fromLatin1(UrlEncode(text.toUtf8()));
}

QString SlashToBackslash(const QString &text)
{
    QString s = text;
    return s.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString BackslashToSlash(const QString &text)
{
    QString s = text;
    return s.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString CutWithEllipsis(const QString &text, int n)
{
    if (text.size() <= n)
        return text;
    // QString::left returns the whole text for a negative count, hence the lower limit of 0. The
    // dots come on top of n: "abcdef" with 4 gives "abcd...".
    return text.left(qMax(n, 0)) + QStringLiteral("...");
}

QString ReplaceAll(const QString &text, const QString &what, const QString &with)
{
    // An empty string is found at every position and would never move from forward, so the loop
    // would not end.
    if (what.isEmpty())
        return text;
    QString result;
    qsizetype from = 0;
    // Searching the source and not the result keeps inserted text out of the search: "aaa" with
    // "aa" replaced by "b" matches at 0, continues from 2 and gives "ba".
    for (qsizetype at = text.indexOf(what, 0); at >= 0; at = text.indexOf(what, from)) {
        result += QStringView(text).mid(from, at - from);
        result += with;
        from = at + what.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QStringList SplitByChar(const QString &text, QChar separator)
{
    // Starting with one empty part keeps last() valid from the first character on; "a,,b" gives
    // "a", "" and "b".
    QStringList parts{QString()};
    for (const QChar c : text) {
        if (c == separator)
            parts << QString();
        else
            parts.last() += c;
    }
    return parts;
}

qint64 FileSizeOf(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        return info.isFile() ? info.size() : -1;
    // Only the file name acts as a pattern, the folder part is taken literally. Sorting by name
    // decides which match counts as the first.
    const QFileInfoList found = QDir(info.path()).entryInfoList({name}, QDir::Files | QDir::Hidden, QDir::Name);
    return found.isEmpty() ? -1 : found.first().size();
}

bool DeleteToRecycleBin(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // Without the user's data folder Qt puts its trash folders into the current directory.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(path);
}

bool SaveStringToFile(const QString &path, const QString &text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // After a short write the temporary file is dropped, so commit cannot put a truncated text in
    // place of the old file.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool LoadStringFromFile(const QString &path, QString &result)
{
    result.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    result = QString::fromUtf8(f.readAll());
    // readAll returns only the bytes it got, so a read error shows up in the file's error state.
    return f.error() == QFileDevice::NoError;
}

namespace {

// Keeps the program responsive for one step of a wait.
void processFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool WaitBrowserReady(BrowserReadiness &browser, int timeoutMs)
{
    // The override cursor needs a QGuiApplication, so under a plain QCoreApplication the wait runs
    // without it. Cursors stack, so each one set must be restored once.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer clock;
    clock.start();
    // Both loops share one clock: a browser ready after 20 of 30 seconds has 10 left to stop being
    // busy. With a timeout of 0 no step runs and the present state is returned.
    while (!browser.isReady() && clock.elapsed() < timeoutMs)
        processFor(50);
    while (browser.isReady() && browser.isBusy() && clock.elapsed() < timeoutMs)
        processFor(50);
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    return browser.isReady() && !browser.isBusy();
}

bool WaitBrowserReady(EmbeddedBrowser *browser, int timeoutMs)
{
    if (!browser)
        return false;
    class Readiness : public BrowserReadiness
    {
    public:
        explicit Readiness(EmbeddedBrowser *b) : m_browser(b) {}
        bool isReady() const override { return m_browser && m_browser->isReady(); }
        bool isBusy() const override { return m_browser && m_browser->isBusy(); }

    private:
        // The browser may be deleted while events are processed; both answers then turn false and
        // the wait returns false.
        QPointer<EmbeddedBrowser> m_browser;
    } readiness(browser);
    return WaitBrowserReady(readiness, timeoutMs);
}

qint64 PositiveNumber(const QString &text)
{
    bool ok = false;
    // ok is false for empty, non-numeric and overflowing text, so "12a" gives 0, as "-5" does
    // through the sign test, while " 42 " gives 42.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}
