/*
 * Checks how IniFile and ShopSettings read and write ini files, using real files in a temporary
 * folder that is new for each test. ShopSettings serves two files: the application's, found
 * through ProgramPaths, and the shop's, found through setShopFolder. The tests write through one
 * path and check through another, often comparing raw bytes, so that lines not meant to change are
 * proved untouched. They also hold the reader to fresh results after outside edits, to time limits
 * on big files, and to a refused write whenever the existing file could not be read.
 */
#include "platform/os/IniFile.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopSettings.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void missingGivesDefaultAndWritesNothing();
    void writeCreatesSectionAndKeyAndKeepsOtherLines();
    void namesMatchWithoutCaseValuesAsWritten();
    void booleansAreExactlyTrue();
    void eachCallSeesTheFileAsItIsNow();
    void refusedWriteRaises();
    void windowsCodePageLinesKeptByteForByte();
    void unchangedFileParsedOnce();
    void farTooLargeFileRefused();
    void unreadableFileIsToldApart();
    void shopSwitchMovesShopIni();

private:
    QString read(const QString &file);
    static QByteArray bytesOf(const QString &file);
    static void writeBytes(const QString &file, const QByteArray &bytes);
    // Filled by init. Assigning the next test's folder destroys the previous QTemporaryDir, which
    // removes its files from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Gives an empty string when the file cannot be opened and decodes everything as UTF-8, so it
// suits text known to be UTF-8; bytesOf is for exact bytes. Neither opens in text mode, so line
// ends arrive unconverted.
QString TestSettings::read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray TestSettings::bytesOf(const QString &file)
{
    QFile f(file);
    // The marker text keeps a failed open from looking like an empty file in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed check in here marks the test as failed but returns only from this helper, so the
// calling test goes on.
void TestSettings::writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The ProgramPaths folders are static state shared by all tests, so both are pointed at the new
// folder before each test and reset in cleanup.
void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ProgramPaths::setProgramFolder(m_dir->path());
    ProgramPaths::setSettingsFolder(m_dir->path());
}

void TestSettings::cleanup()
{
    ProgramPaths::setProgramFolder(QString());
    ProgramPaths::setSettingsFolder(QString());
}

void TestSettings::missingGivesDefaultAndWritesNothing()
{
    ShopSettings s;
    QCOMPARE(s.ReadAppIni(QStringLiteral("Primary"), QStringLiteral("Language"), QStringLiteral("Russian")),
             QStringLiteral("Russian"));
    // Checked before the first write, since the write below creates the file.
    QVERIFY(!QFile::exists(ProgramPaths::appIniFile()));
    s.WriteAppIni(QStringLiteral("DBShop"), QStringLiteral("DBPageSize"), QStringLiteral("8192"));
    // The file now exists with one key. Asking for a missing key in a known section, and then for
    // an unknown section, must leave this text as it is.
    const QString before = read(ProgramPaths::appIniFile());
    QCOMPARE(s.ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("ForceWrite"), QStringLiteral("True")),
             QStringLiteral("True"));
    QCOMPARE(s.ReadAppIni(QStringLiteral("Other"), QStringLiteral("X"), QString()), QString());
    QCOMPARE(read(ProgramPaths::appIniFile()), before);
}

void TestSettings::writeCreatesSectionAndKeyAndKeepsOtherLines()
{
    const QString file = m_dir->filePath(QStringLiteral("x.ini"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; kept comment\r\n[A]\r\nk1=v1\r\nodd line\r\n\r\n[B]\r\nk=b\r\n");
    }
    IniFile ini(file);
    ini.writeString(QStringLiteral("A"), QStringLiteral("k2"), QStringLiteral("v2"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("k1"), QStringLiteral("new"));
    ini.writeString(QStringLiteral("C"), QStringLiteral("z"), QStringLiteral("a=b"));
    // k2 goes after the last filled line of [A], before the blank line that parts it from [B]. k1
    // changes in place, and the new section [C] is set off by a blank line. The comment and the
    // line without an equals sign stay.
    QCOMPARE(read(file), QStringLiteral("; kept comment\r\n[A]\r\nk1=new\r\nodd line\r\nk2=v2\r\n\r\n[B]\r\nk=b\r\n"
                                        "\r\n[C]\r\nz=a=b\r\n"));
    // Only the first equals sign splits name from value, so z=a=b reads back as a=b.
    QCOMPARE(ini.readString(QStringLiteral("C"), QStringLiteral("z")), QStringLiteral("a=b"));
    // The odd line stays in the file but has no equals sign, so it is not listed as a key.
    QCOMPARE(ini.keys(QStringLiteral("A")), (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
    ini.eraseSection(QStringLiteral("B"));
    QCOMPARE(ini.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

void TestSettings::namesMatchWithoutCaseValuesAsWritten()
{
    IniFile ini(m_dir->filePath(QStringLiteral("y.ini")));
    ini.writeString(QStringLiteral("Connect"), QStringLiteral("Host"), QStringLiteral("  Shop.Example  "));
    // The spaces around the value are gone on reading, while its capitals stay as written.
    QCOMPARE(ini.readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("Shop.Example"));
    ini.writeString(QStringLiteral("connect"), QStringLiteral("HOST"), QStringLiteral("Другой"));
    // Writing with other capitals found the existing key and replaced its value; a comparison by
    // case would have left two keys here.
    QCOMPARE(ini.keys(QStringLiteral("Connect")).size(), 1);
    QCOMPARE(ini.readString(QStringLiteral("Connect"), QStringLiteral("Host")), QStringLiteral("Другой"));
}

// The stored text comes back unchanged, and the strictness lies in isTrue: a lower-case true
// counts as false. Write flags with boolText, whose text isTrue accepts.
void TestSettings::booleansAreExactlyTrue()
{
    ShopSettings s;
    s.WriteAppIni(QStringLiteral("DBShop"), QStringLiteral("ForceWrite"), QStringLiteral("true"));
    const QString v = s.ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("ForceWrite"), QStringLiteral("True"));
    QCOMPARE(v, QStringLiteral("true"));
    QVERIFY(!ShopSettings::isTrue(v));
    QVERIFY(ShopSettings::isTrue(ShopSettings::boolText(true)));
    QVERIFY(!ShopSettings::isTrue(ShopSettings::boolText(false)));
}

// Two ShopSettings objects share one folder, so a value written through the first must not be
// hidden by anything the second remembers.
void TestSettings::eachCallSeesTheFileAsItIsNow()
{
    ShopSettings one, two;
    one.setShopFolder(m_dir->path());
    two.setShopFolder(m_dir->path());
    one.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("6.0.0.1"));
    QCOMPARE(two.ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QString()),
             QStringLiteral("6.0.0.1"));
    // An edit made behind the program's back is seen by the next read.
    QFile f(one.shopIniFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[System]\nDBVersion=9\n");
    f.close();
    QCOMPARE(one.ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QString()), QStringLiteral("9"));
    // Rewritten in place at once with the same size: no time stamp may hide it.
    for (const char *v : {"7", "8", "6"}) {
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The digit sits at offset 19: [System] with its line feed takes 9 bytes and DBVersion=
        // takes 10. ReadWrite does not truncate, so overwriting one byte keeps the size at 21.
        QVERIFY(f.seek(19));
        f.write(v);
        f.close();
        QCOMPARE(one.ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QString()),
                 QString::fromLatin1(v));
    }
}

void TestSettings::refusedWriteRaises()
{
    ShopSettings s;
    s.setShopFolder(m_dir->filePath(QStringLiteral("missing")));
    // Caught by hand because the message is checked too: it has to name the file that could not be
    // written. The missing shop folder is not created on the way.
    try {
        s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("1"));
        QFAIL("no error raised");
    } catch (const IniWriteError &e) {
        QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Unable to write to ") + s.shopIniFile());
    }
    // Root ignores folder permissions, so the rest would prove nothing. The skip comes after the
    // missing-folder case, which holds for root as well.
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QString ro = m_dir->filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(ro));
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    s.setShopFolder(ro);
    QVERIFY_THROWS_EXCEPTION(IniWriteError,
                             s.WriteShopIni(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")));
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Covers a file that mixes encodings and line ends. Old lines keep their bytes through unrelated
// writes, while new or changed lines are written in UTF-8.
void TestSettings::windowsCodePageLinesKeptByteForByte()
{
    // As earlier versions wrote it: the Windows code page, one line with a bare line feed, no final line end.
    const QByteArray login = "\xc0\xe4\xec\xe8\xed";             // "Админ" in windows-1251
    const QByteArray note = "\xc7\xe0\xec\xe5\xf2\xea\xe0 \x97"; // "Заметка —"
    const QByteArray before = "[Connect]\r\nLogin=" + login + "\r\nNote=" + note + "\n\r\n[Old]\r\nk=" + login;
    const QString file = m_dir->filePath(QStringLiteral("Shop.ini"));
    writeBytes(file, before);
    ShopSettings s;
    s.setShopFolder(m_dir->path());
    QCOMPARE(s.ReadShopIni(QStringLiteral("Connect"), QStringLiteral("Login"), QString()), QStringLiteral("Админ"));
    QCOMPARE(s.ReadShopIni(QStringLiteral("Connect"), QStringLiteral("Note"), QString()), QStringLiteral("Заметка —"));

    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("URL"), QStringLiteral("http://магазин"));
    s.WriteShopIni(QStringLiteral("Old"), QStringLiteral("k2"), QStringLiteral("v"));
    s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("6"));
    // URL follows Note, whose bare line feed is kept, and itself ends in CR LF. The last line, k,
    // had no line end, so it gets one before k2 is added; otherwise the two would run together.
    const QByteArray expected = "[Connect]\r\nLogin=" + login + "\r\nNote=" + note +
                                "\nURL=" + QStringLiteral("http://магазин").toUtf8() + "\r\n\r\n[Old]\r\nk=" + login +
                                "\r\nk2=v\r\n\r\n[System]\r\nDBVersion=6\r\n";
    QCOMPARE(bytesOf(file), expected);
    // A changed line is written anew; the program's own text is UTF-8.
    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("Note"), QStringLiteral("Заметка"));
    // The changed line keeps its bare line feed: a CR before it would make this search fail.
    QVERIFY(bytesOf(file).contains("Note=" + QStringLiteral("Заметка").toUtf8() + "\n"));
    QVERIFY(bytesOf(file).startsWith("[Connect]\r\nLogin=" + login + "\r\n"));
    // The file now holds UTF-8 and windows-1251 lines side by side, so the encoding cannot be
    // settled once for the whole file.
    QCOMPARE(s.ReadShopIni(QStringLiteral("Old"), QStringLiteral("K"), QString()), QStringLiteral("Админ"));

    // A byte-order mark stays in front of the first line and is no part of its name.
    writeBytes(file, "\xEF\xBB\xBF[A]\nx=1\n");
    // Section a has to match the [A] behind the mark. Were the mark part of the name, a second
    // section would be added instead of y=2 joining the first.
    s.WriteShopIni(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("2"));
    QCOMPARE(bytesOf(file), QByteArray("\xEF\xBB\xBF[A]\nx=1\ny=2\r\n"));
}

void TestSettings::unchangedFileParsedOnce()
{
    // About 8 MB of layouts, last changed an hour ago.
    const QString file = m_dir->filePath(QStringLiteral("Shop.ini"));
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += "[Window" + QByteArray::number(i) + ".Grid]\r\nColumns=" + QByteArray(180, 'c') + "\r\n";
    // The value sought stands at the very end, so a parse that looks for it has to pass all 40000
    // sections.
    bytes += "[System]\r\nDBVersion=6.0.0.1\r\n";
    writeBytes(file, bytes);
    {
        QFile f(file);
        // ReadWrite leaves the content alone, where WriteOnly by itself would empty the file. The
        // old time sets this case apart from the quick rewrites in eachCallSeesTheFileAsItIsNow,
        // where a time stamp cannot be relied on.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ShopSettings s;
    s.setShopFolder(m_dir->path());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 300; ++i)
        QCOMPARE(s.ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QString()),
                 QStringLiteral("6.0.0.1"));
    // The limit leaves under 17 ms a read. Parsing some 8 MB each time would mean about 2.4 GB in
    // all.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("300 reads took %1 ms").arg(timer.elapsed())));
    // Another writer's change is seen by the next read, and a write is on disk at once.
    IniFile(file).writeString(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("7"));
    QCOMPARE(s.ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QString()), QStringLiteral("7"));
    s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("8"));
    QVERIFY(bytesOf(file).endsWith("[System]\r\nDBVersion=8\r\n"));
    QCOMPARE(bytesOf(file).size(), bytes.size() - 6);
}

void TestSettings::farTooLargeFileRefused()
{
    // 200 MB of sections, the value asked for at the very end.
    const QString file = m_dir->filePath(QStringLiteral("Shop.ini"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray block;
        // The loop stops once the block has reached 1 MiB, so 200 copies plus the last section are
        // sure to exceed the size checked below.
        for (int i = 0; block.size() < 1024 * 1024; ++i)
            block += "[S" + QByteArray::number(i) + "]\r\nKey=" + QByteArray(40, 'v') + "\r\n";
        for (int i = 0; i < 200; ++i)
            QCOMPARE(f.write(block), block.size());
        f.write("[System]\r\nDBVersion=6.0.0.1\r\n");
    }
    const qint64 size = QFileInfo(file).size();
    QVERIFY(size > 200 * 1024 * 1024);
    ShopSettings s;
    s.setShopFolder(m_dir->path());
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(s.shopIniStatus(), IniFile::TooLarge);
    // Reads fall back to the default just as for a missing file; only shopIniStatus tells the two
    // apart.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(s.ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("none")),
                 QStringLiteral("none"));
    // A write has to fail as well, since the lines it should keep were never loaded. The unchanged
    // size below confirms that nothing was cut off.
    QVERIFY_THROWS_EXCEPTION(
        IniWriteError, s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("7")));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
    QCOMPARE(QFileInfo(file).size(), size);
    QVERIFY(QFile::remove(file));
    // The status is worked out afresh on each call, so TooLarge does not stick once the file is
    // gone.
    QCOMPARE(s.shopIniStatus(), IniFile::Missing);
}

void TestSettings::unreadableFileIsToldApart()
{
    ShopSettings s;
    s.setShopFolder(m_dir->path());
    QCOMPARE(s.shopIniStatus(), IniFile::Missing);
    s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("6"));
    QCOMPARE(s.shopIniStatus(), IniFile::Readable);
    // A folder in the file's place cannot be read, by root either.
    QVERIFY(QFile::remove(s.shopIniFile()));
    // Makes a folder named like the ini file, which exists but cannot be opened for reading.
    QVERIFY(QDir().mkpath(s.shopIniFile()));
    QCOMPARE(s.shopIniStatus(), IniFile::Unreadable);
    QCOMPARE(s.ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("d")),
             QStringLiteral("d"));
    QVERIFY_THROWS_EXCEPTION(
        IniWriteError, s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("7")));
    QVERIFY(QDir(s.shopIniFile()).removeRecursively());
    // Permissions do not stop root, so the test ends here as passed, with the folder case already
    // checked.
    if (geteuid() == 0)
        return;
    writeBytes(s.shopIniFile(), "[System]\r\nDBVersion=6\r\n");
    // The file can now be written but not read. The write must still be refused, because it would
    // replace lines nobody could read.
    QFile::setPermissions(s.shopIniFile(), QFileDevice::WriteOwner);
    QCOMPARE(s.shopIniStatus(), IniFile::Unreadable);
    QVERIFY_THROWS_EXCEPTION(
        IniWriteError, s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("7")));
    // Reading is allowed again before the comparison; otherwise bytesOf would return its marker
    // instead of the content.
    QFile::setPermissions(s.shopIniFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(bytesOf(s.shopIniFile()), QByteArray("[System]\r\nDBVersion=6\r\n"));
}

void TestSettings::shopSwitchMovesShopIni()
{
    QTemporaryDir other;
    ShopSettings s;
    s.setShopFolder(m_dir->path());
    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("Login"), QStringLiteral("first"));
    s.setShopFolder(other.path());
    // The new folder has no ini file yet, so getting the default shows that the value from the
    // first folder was not carried over.
    QCOMPARE(s.ReadShopIni(QStringLiteral("Connect"), QStringLiteral("Login"), QStringLiteral("none")),
             QStringLiteral("none"));
    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("Login"), QStringLiteral("second"));
    QVERIFY(QFile::exists(other.filePath(QStringLiteral("Shop.ini"))));
    // The path was given without a final slash, so setShopFolder or the getter adds it; callers
    // can append a file name directly.
    QVERIFY(s.shopFolder().endsWith(QLatin1Char('/')));
}

// Nothing here needs a window, so the tests run on a plain core application without a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
