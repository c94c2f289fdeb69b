/*
 * Checks the text, file and waiting helpers of TextRoutines by calling them directly. The
 * encoding, splitting, cutting and replacing cases are driven by tables: Qt Test runs the slot
 * ending in _data first, then the slot of the same name once per row, where QFETCH reads the
 * columns, so column names and types must agree in both. The file cases work in a temporary folder
 * that is removed when the case ends. The waiting cases pass WaitBrowserReady a small fake whose
 * two flags are changed while or between waits.
 */
#include "shell/BrowserReadiness.h"
#include "shell/TextRoutines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The class has no fields, so the cases share no state and each can be run alone by name.
class TestTextRoutines : public QObject
{
    Q_OBJECT
private slots:
    void urlEncode_data();
    void urlEncode();
    void urlEncodeTakesRawBytes();
    void splitByChar_data();
    void splitByChar();
    void cutWithEllipsis_data();
    void cutWithEllipsis();
    void replaceAll_data();
    void replaceAll();
    void slashes();
    void fileSizeOf();
    void saveAndLoadKeepExactBytes();
    void unreadableAndUnwritableFilesFail();
    void deleteToRecycleBinMovesToTrash();
    void waitBrowserReadyWaitsForLoadThenBusy();
    void waitBrowserReadyGivesUp();
};

// Letters, digits and the underscore stay, a space becomes a plus, and the rest is escaped per
// UTF-8 byte with uppercase hex: "П" is the bytes D0 9F and gives %D0%9F. Dot, hyphen and tilde
// are escaped too, unlike with QUrl::toPercentEncoding.
void TestTextRoutines::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("punctuation") << "a b.c-d~e"
                                 << "a+b%2Ec%2Dd%7Ee";
    QTest::newRow("kept") << "AZaz09_"
                          << "AZaz09_";
    QTest::newRow("form separators") << "a+b&c=d%"
                                     << "a%2Bb%26c%3Dd%25";
    QTest::newRow("cyrillic as UTF-8") << QString::fromUtf8("Пр и") << "%D0%9F%D1%80+%D0%B8";
    QTest::newRow("slash and line feed") << "/x\n"
                                         << "%2Fx%0A";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextRoutines::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(UrlEncode(text), encoded);
}

// D0 alone is half of a Cyrillic letter and no valid UTF-8, so the byte overload must not pass
// through QString.
void TestTextRoutines::urlEncodeTakesRawBytes()
{
    QCOMPARE(UrlEncode(QByteArray("\xD0", 1)), QByteArray("%D0"));
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    QCOMPARE(UrlEncode(QByteArray("\x00\xFF", 2)), QByteArray("%00%FF"));
}

// The number of parts is the number of separators plus one: ";;" gives three empty parts, and an
// empty text still gives one.
void TestTextRoutines::splitByChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("no separator") << "abc" << QStringList{"abc"};
    QTest::newRow("adjacent separators") << "one;;two" << QStringList{"one", "", "two"};
    QTest::newRow("trailing separator") << "one;" << QStringList{"one", ""};
    QTest::newRow("leading separator") << ";one" << QStringList{"", "one"};
    QTest::newRow("only separators") << ";;" << QStringList{"", "", ""};
}

void TestTextRoutines::splitByChar()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitByChar(text, QLatin1Char(';')), parts);
}

// The limit counts the characters kept, and the dots come on top: ten characters cut to 4 give
// "0123...", seven long. A text of exactly n characters is left alone.
void TestTextRoutines::cutWithEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("cut");
    QTest::newRow("exactly n") << "0123456789" << 10 << "0123456789";
    QTest::newRow("longer") << "0123456789" << 4 << "0123...";
    QTest::newRow("shorter") << "abc" << 10 << "abc";
    QTest::newRow("zero") << "abc" << 0 << "...";
    // Six letters take twelve bytes in UTF-8, so a limit of 3 counted in bytes would split the
    // second letter.
    QTest::newRow("cyrillic counts characters") << QString::fromUtf8("Привет") << 3 << QString::fromUtf8("При...");
}

void TestTextRoutines::cutWithEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, cut);
    QCOMPARE(CutWithEllipsis(text, n), cut);
}

void TestTextRoutines::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("result");
    QTest::newRow("every occurrence") << "a-b-c"
                                      << "-"
                                      << "--"
                                      << "a--b--c";
    // Three letters become six. Searching the inserted text again would find a new "a" each time
    // and never end.
    QTest::newRow("replacement not searched again") << "aaa"
                                                    << "a"
                                                    << "aa"
                                                    << "aaaaaa";
    // Matches are taken at positions 0 and 2; the one at 1 overlaps the first and does not count.
    QTest::newRow("left to right, no overlap") << "aaaa"
                                               << "aa"
                                               << "b"
                                               << "bb";
    QTest::newRow("case-sensitive") << "Abab"
                                    << "ab"
                                    << "x"
                                    << "Abx";
    QTest::newRow("to nothing") << "abab"
                                << "ab"
                                << ""
                                << "";
    // An empty search text needs its own rule, since plain QString::replace would insert the
    // replacement around every character.
    QTest::newRow("empty what changes nothing") << "abc"
                                                << ""
                                                << "x"
                                                << "abc";
    QTest::newRow("not found") << "abc"
                               << "z"
                               << "x"
                               << "abc";
}

void TestTextRoutines::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(QString, with);
    QFETCH(QString, result);
    QCOMPARE(ReplaceAll(text, what, with), result);
}

// The conversion is expected on every platform, unlike QDir::toNativeSeparators, which leaves
// slashes alone on Linux.
void TestTextRoutines::slashes()
{
    QCOMPARE(SlashToBackslash(QStringLiteral("files/2009/02_03")), QStringLiteral("files\\2009\\02_03"));
    QCOMPARE(BackslashToSlash(QStringLiteral("files\\2009\\02_03\\")), QStringLiteral("files/2009/02_03/"));
}

void TestTextRoutines::fileSizeOf()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.bin")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1234, 'x'));
    // Closing flushes the buffered bytes; before that the size on disk could still be short of
    // 1234.
    f.close();
    QCOMPARE(FileSizeOf(f.fileName()), 1234);
    // A mask is resolved to the file it matches. Only one file fits here, so the choice among
    // several is not fixed by this case.
    QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("*.bin"))), 1234);
    QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("missing.bin"))), -1);
    QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("*.txt"))), -1);
    // A folder counts as no file and gives the same -1 as a missing path.
    QCOMPARE(FileSizeOf(dir.path()), -1);
}

void TestTextRoutines::saveAndLoadKeepExactBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    const QString text = QString::fromUtf8("строка 1\r\nline 2\n");
    // The longer text goes first so that a save which did not truncate the file would leave its
    // tail behind.
    QVERIFY(SaveStringToFile(path, QStringLiteral("a much longer text that the next save replaces")));
    QVERIFY(SaveStringToFile(path, text));
    QFile f(path);
    // Opened without QIODevice::Text, so the mixed line ends are compared as they lie on disk.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text.toUtf8());
    QString back;
    QVERIFY(LoadStringFromFile(path, back));
    QCOMPARE(back, text);
}

void TestTextRoutines::unreadableAndUnwritableFilesFail()
{
    QTemporaryDir dir;
    // Filled beforehand to show that a failed load empties the result instead of leaving the old
    // text.
    QString back = QStringLiteral("stale");
    QVERIFY(!LoadStringFromFile(dir.filePath(QStringLiteral("missing.txt")), back));
    QVERIFY(back.isEmpty());
    // Saving does not create missing parent folders.
    QVERIFY(!SaveStringToFile(dir.filePath(QStringLiteral("no/such/folder/t.txt")), QStringLiteral("x")));
    QVERIFY(!SaveStringToFile(dir.path(), QStringLiteral("x")));
}

void TestTextRoutines::deleteToRecycleBinMovesToTrash()
{
    QTemporaryDir dir;
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore below relies on that difference.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // A trash of its own, so the test leaves nothing in the user's; the data folder does not exist yet.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    // The guard also runs when a QVERIFY returns early. Being declared after the folder, it is
    // destroyed first, so the variable is back before the folder goes.
    const auto restore = qScopeGuard([&] {
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    });
    const QString file = dir.filePath(QStringLiteral("old.txt"));
    QVERIFY(SaveStringToFile(file, QStringLiteral("x")));
    // The inner folder makes the outer one non-empty, so deleting it has to take a whole tree.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder/inner"))));

    QVERIFY(DeleteToRecycleBin(file));
    QVERIFY(!QFile::exists(file));
    QVERIFY(DeleteToRecycleBin(dir.filePath(QStringLiteral("folder"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("folder"))));
    QVERIFY(!DeleteToRecycleBin(dir.filePath(QStringLiteral("never.txt"))));
    QVERIFY(!DeleteToRecycleBin(QString()));
    // The freedesktop trash layout keeps the items in Trash/files and their records in Trash/info.
    const QStringList trashed =
        QDir(dir.filePath(QStringLiteral("data/Trash/files"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The file and the outer folder make two; the inner folder lies inside the outer one and is
    // not listed.
    QCOMPARE(trashed.size(), 2);
    // The record must not land in an "info" folder relative to the working folder.
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("info/old.txt.trashinfo"))));
}

namespace {

// Starts not ready and busy, so neither condition for the end of the wait holds until a test
// changes the flags.
class FakeBrowser : public BrowserReadiness
{
public:
    bool isReady() const override { return ready; }
    bool isBusy() const override { return busy; }
    bool ready = false;
    bool busy = true;
};

} // namespace

// The flags change only if the wait keeps the event loop running, because timers set them. Ready
// comes at 150 ms, but the wait must last until busy clears at 300 ms.
void TestTextRoutines::waitBrowserReadyWaitsForLoadThenBusy()
{
    FakeBrowser browser;
    QTimer::singleShot(150, [&] { browser.ready = true; });
    QTimer::singleShot(300, [&] { browser.busy = false; });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(WaitBrowserReady(browser, 5000));
    // The clock starts just after the timers are armed, so slightly under 300 ms can be measured;
    // 290 allows for that.
    QVERIFY(clock.elapsed() >= 290);
    // A wait cursor set during the call must be taken off again, here and after a timeout.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestTextRoutines::waitBrowserReadyGivesUp()
{
    FakeBrowser browser;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!WaitBrowserReady(browser, 200));
    QVERIFY(clock.elapsed() >= 200);
    QVERIFY(clock.elapsed() < 2000);
    // Loaded but still busy: the second wait must also time out, which shows that readiness alone
    // is not enough.
    browser.ready = true;
    QVERIFY(!WaitBrowserReady(browser, 200));
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Creates the application object that the timers and the cursor check need.
QTEST_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
