/*
 * Checks the way of a shop's files into a backup archive and back. Files are made in temporary
 * folders, packed by ShopBackup and read through ZipFileReader, whose entries ShopRestore sorts
 * into a plan before extracting by it. Where the stored form matters, libzip is used directly, so
 * the archive is judged or built without the program's own code. Other cases cover what is
 * refused: failed and cancelled writes, names leading out of the folder, links and the local
 * database. Each case makes its own folder, so the cases do not depend on their order.
 */
#include "exchange/ShopBackup.h"
#include "exchange/ShopRestore.h"
#include "platform/zip/ZipArchive.h"
#include "platform/zip/ZipFileReader.h"
#include "platform/zip/ZipFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

// The archives of backups and restores: written to and read from files, names, progress, what a restore
// takes and where.
class TestBackupArchive : public QObject
{
    Q_OBJECT
private slots:
    // The modules folder goes to the recycle bin: a trash of the test's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); }
    void proposedFileName();
    void writtenArchiveReadsBack();
    void emptyArchiveIsAnArchive();
    void failedOrCancelledWriteLeavesNoArchive();
    void olderArchiveNames();
    void restoreKinds_data();
    void restoreKinds();
    void planNamesSkippedAndParts();
    void extractionStaysInsideTheFolder();
    void backupEntries();

private:
    QTemporaryDir m_data;
    // Makes the parent folders first, since opening a file for writing does not create them. An
    // existing file is overwritten.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so a comparison with non-empty bytes also
    // proves that the file exists.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Entry names as stored and their compression methods.
    static QStringList rawNames(const QString &archive, QList<int> *methods = nullptr)
    {
        int code = 0;
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
        // A marker in place of an empty list: an unreadable archive can't be taken for one without
        // entries.
        if (!za)
            return {QStringLiteral("<unreadable>")};
        QStringList names;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            zip_stat_t st;
            // The raw flag returns the name bytes as stored. By default libzip would guess the
            // encoding and convert, hiding a name that was not written in UTF-8.
            zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st);
            names << QString::fromUtf8(st.name);
            if (methods)
                *methods << st.comp_method;
        }
        // Closes without writing anything. The name pointers belong to the archive, which is why
        // they were copied into strings above.
        zip_discard(za);
        return names;
    }
};

void TestBackupArchive::proposedFileName()
{
    // The date is written year, day, month: 5 March 2025 gives 2025-05-03. The second date, with
    // day 31, leaves no doubt about which number is the day.
    QCOMPARE(ShopBackup::proposedFileName(QStringLiteral("Demo"), QDate(2025, 3, 5)),
             QStringLiteral("Demo 2025-05-03.zip"));
    QCOMPARE(ShopBackup::proposedFileName(QStringLiteral("Магазин"), QDate(2024, 12, 31)),
             QStringLiteral("Магазин 2024-31-12.zip"));
}

void TestBackupArchive::writtenArchiveReadsBack()
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src/"));
    // Three megabytes of random bytes hardly compress, so the writer has real work to report and
    // the steps can be checked for more than a start and an end.
    QByteArray big(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(QRandomGenerator::global()->bounded(256));
    writeFile(src + QStringLiteral("files/2024/03_05/13_05/big.bin"), big);
    writeFile(src + QStringLiteral("modules/поиск/поиск.php"), "<?php echo 1;");
    writeFile(src + QStringLiteral("Shop.ini"), QByteArray(10000, 'x'));
    const QStringList entries = {QStringLiteral("files/2024/03_05/13_05/big.bin"),
                                 QStringLiteral("modules/поиск/поиск.php"), QStringLiteral("Shop.ini")};
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    QList<double> steps;
    QString error;
    QVERIFY2(ShopBackup::write(
                 archive, src, entries, [&](double d) { steps << d; }, {}, &error),
             qPrintable(error));
    // The archive's own progress, rising to the end.
    QVERIFY(steps.size() > 2);
    // Equal neighbours are allowed; a step back is not.
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    QCOMPARE(steps.last(), 1.0);
    // Stored with "/" and in UTF-8, deflated.
    QList<int> methods;
    // The order counts too: entries have to be stored in the order in which they were given.
    QCOMPARE(rawNames(archive, &methods), entries);
    QCOMPARE(methods, QList<int>({ZIP_CM_DEFLATE, ZIP_CM_DEFLATE, ZIP_CM_DEFLATE}));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("backup.zip")});

    ZipFileReader reader;
    QVERIFY(reader.open(archive));
    QCOMPARE(reader.entries().size(), 3);
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    qint64 written = 0;
    for (int i = 0; i < 3; ++i)
        QVERIFY2(reader.extract(i, out, QString(), [&](qint64 n) { written += n; }), qPrintable(reader.errorString()));
    // The callback gets the bytes of each piece, not a running total, so they are summed here:
    // 3145728 for the big file, 13 for the script and 10000 for the settings make 3155741.
    QCOMPARE(written, big.size() + 13 + 10000);
    QCOMPARE(readFile(out + QStringLiteral("/files/2024/03_05/13_05/big.bin")), big);
    QCOMPARE(readFile(out + QStringLiteral("/modules/поиск/поиск.php")), QByteArray("<?php echo 1;"));
}

void TestBackupArchive::emptyArchiveIsAnArchive()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("empty.zip"));
    // The target already holds text that is no archive, so the test also shows that it is
    // replaced. By default libzip leaves no file for an archive without entries, so this case
    // needs its own check.
    writeFile(archive, "an earlier file of that name");
    QString error;
    QVERIFY(ShopBackup::write(archive, dir.path(), {}, {}, {}, &error));
    ZipFileReader reader;
    QVERIFY2(reader.open(archive), qPrintable(reader.errorString()));
    QVERIFY(reader.entries().isEmpty());
}

void TestBackupArchive::failedOrCancelledWriteLeavesNoArchive()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a.bin")), QByteArray(2 * 1024 * 1024, 'a'));
    writeFile(dir.filePath(QStringLiteral("b.bin")), QByteArray(2 * 1024 * 1024, 'b'));
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    QString error;
    bool cancelled = false;

    // A file that went missing fails the whole archive.
    QVERIFY(!ShopBackup::write(archive, dir.path(), {QStringLiteral("a.bin"), QStringLiteral("gone.bin")}, {}, {},
                               &error, &cancelled));
    // A false result has two meanings, and this flag tells them apart: here it stays false and the
    // error text is filled, while a cancelled write sets it.
    QVERIFY(!cancelled);
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(archive));

    // Cancelled on the way: nothing at the target, and an earlier backup of that name stays as it was.
    writeFile(archive, "the earlier backup");
    // The cancel callback answers false when first asked and true from the second time on, so the
    // write is stopped after it has begun and not before.
    int asked = 0;
    QVERIFY(!ShopBackup::write(
        archive, dir.path(), {QStringLiteral("a.bin"), QStringLiteral("b.bin")}, {}, [&] { return ++asked > 1; },
        &error, &cancelled));
    QVERIFY(cancelled);
    QCOMPARE(readFile(archive), QByteArray("the earlier backup"));
    // The whole folder is listed, so a temporary file left by either of the two writes would show
    // up as an extra name.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, QStringList({QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("backup.zip")}));
}

void TestBackupArchive::olderArchiveNames()
{
    // Names with "\" and in the OEM code page, without the UTF-8 mark, as older archives have them.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("old.zip"));
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(za);
    const QByteArray cp866Name = QByteArray("files\\2024\\") + QByteArray::fromHex("afe0a8aca5e0") + ".txt"; // "пример"
    for (const QByteArray &name : {QByteArray("files\\"), cp866Name, QByteArray("Shop.ini")}) {
        // The source is four bytes, without the literal's closing zero. The last argument of 0
        // tells libzip not to free the buffer, which is a literal; the bytes are read at
        // zip_close.
        zip_source_t *s = zip_source_buffer(za, "data", 4, 0);
        // The flag declares the names as CP437, so libzip does not mark them as UTF-8 and the
        // reader has to work out the encoding itself.
        QVERIFY(zip_file_add(za, name.constData(), s, ZIP_FL_ENC_CP437) >= 0);
    }
    QVERIFY(zip_close(za) == 0);

    ZipFileReader reader;
    QVERIFY(reader.open(archive));
    QCOMPARE(reader.entries().size(), 3);
    // A trailing backslash marks a folder just as a slash does, and the relative path comes
    // without it.
    QVERIFY(reader.entries().at(0).folder);
    QCOMPARE(reader.entries().at(0).relative, QStringLiteral("files"));
    QCOMPARE(reader.entries().at(1).relative, QStringLiteral("files/2024/пример.txt"));
    const QString out = dir.filePath(QStringLiteral("shop"));
    QDir().mkpath(out);
    const ShopRestore::Plan plan = ShopRestore::plan(reader.entries(), QStringLiteral("DATABASE.FDB"));
    // Shop.ini sets none of the three parts, yet it is not skipped either: it is extracted with
    // the rest, as the last line checks.
    QVERIFY(plan.files && !plan.dump && !plan.modules);
    QVERIFY(plan.skipped.isEmpty());
    QVERIFY(ShopRestore::extract(reader, plan, out, {}, nullptr));
    QCOMPARE(readFile(out + QStringLiteral("/files/2024/пример.txt")), QByteArray("data"));
    QCOMPARE(readFile(out + QStringLiteral("/Shop.ini")), QByteArray("data"));
}

// The rows give the entry's relative path, the expected kind and the path it is restored to, which
// is empty for skipped ones. The dump and the store folder are matched in any case but restored in
// lower case: Files/a.jpg goes to files/a.jpg. The dump counts only at the top level.
void TestBackupArchive::restoreKinds_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::newRow("dump") << "dump.sql" << int(ShopRestore::Dump) << "dump.sql";
    QTest::newRow("dump of another case") << "DUMP.SQL" << int(ShopRestore::Dump) << "dump.sql";
    QTest::newRow("dump below a folder") << "x/dump.sql" << int(ShopRestore::Skipped) << "";
    QTest::newRow("store file") << "files/2024/03_05/a.jpg" << int(ShopRestore::Files) << "files/2024/03_05/a.jpg";
    QTest::newRow("store of another case") << "Files/a.jpg" << int(ShopRestore::Files) << "files/a.jpg";
    QTest::newRow("store folder") << "files/" << int(ShopRestore::Files) << "files/";
    QTest::newRow("module") << "modules/news/news.php" << int(ShopRestore::Modules) << "modules/news/news.php";
    QTest::newRow("settings") << "Shop.ini" << int(ShopRestore::Settings) << "Shop.ini";
    QTest::newRow("profile in a folder") << "Profiles/SmartFilterOrder.XML" << int(ShopRestore::Settings)
                                         << "Profiles/SmartFilterOrder.XML";
    QTest::newRow("local database") << "DATABASE.FDB" << int(ShopRestore::Skipped) << "";
    // An .ini file would pass as settings, as Shop.ini does. It is skipped because restoreKinds
    // passes this very name as that of the local database.
    QTest::newRow("local database named as settings") << "database.ini" << int(ShopRestore::Skipped) << "";
    QTest::newRow("log") << "LocalDB.log" << int(ShopRestore::Skipped) << "";
    QTest::newRow("program") << "run.sh" << int(ShopRestore::Skipped) << "";
    QTest::newRow("other folder") << "sub/" << int(ShopRestore::Skipped) << "";
    QTest::newRow("outside") << "" << int(ShopRestore::Skipped) << "";
}

void TestBackupArchive::restoreKinds()
{
    QFETCH(QString, relative);
    QFETCH(int, kind);
    QFETCH(QString, target);
    QString where;
    QCOMPARE(int(ShopRestore::kindOf(relative, QStringLiteral("database.ini"), &where)), kind);
    // The target starts as a null string, which compares equal to the empty text of the skipped
    // rows.
    QCOMPARE(where, target);
    // The row itself ran with database.ini as the database name, so the file is tried once more
    // under its own name. It must be skipped both times.
    if (relative == QLatin1String("DATABASE.FDB"))
        QCOMPARE(int(ShopRestore::kindOf(relative, QStringLiteral("DATABASE.FDB"))), int(ShopRestore::Skipped));
}

void TestBackupArchive::planNamesSkippedAndParts()
{
    // Builds an entry without an archive. The relative path comes from safeRelativePath, so the
    // plan is tested on names cleaned by the program's own code, while the original name stays for
    // the skipped list.
    auto entry = [](const QString &name, qint64 size = 1) {
        ZipFileEntry e;
        e.name = name;
        e.folder = name.endsWith(QLatin1Char('/'));
        e.relative = ZipArchive::safeRelativePath(name);
        e.size = size;
        return e;
    };
    // Only the dump: the database part alone.
    ShopRestore::Plan p = ShopRestore::plan({entry(QStringLiteral("dump.sql"), 500)}, QStringLiteral("DATABASE.FDB"));
    QVERIFY(p.dump && !p.files && !p.modules);
    QCOMPARE(p.bytes, 500);
    // Folders alone send no part.
    p = ShopRestore::plan({entry(QStringLiteral("files/")), entry(QStringLiteral("modules/"))}, QString());
    // Both folders are still steps, so they are created on extraction, but a part is set only when
    // it has a file.
    QVERIFY(!p.dump && !p.files && !p.modules);
    QCOMPARE(p.steps.size(), 2);
    p = ShopRestore::plan({entry(QStringLiteral("../outside.txt")), entry(QStringLiteral("/etc/passwd")),
                           entry(QStringLiteral("DATABASE.FDB")), entry(QStringLiteral("C:\\boot.ini")),
                           entry(QStringLiteral("files/../../up.txt")), entry(QStringLiteral("other/")),
                           entry(QStringLiteral("../up/")), entry(QStringLiteral("modules/a.php")),
                           entry(QStringLiteral("files/a.jpg"))},
                          QStringLiteral("DATABASE.FDB"));
    // Of the nine entries six are listed here, under their original names and in archive order,
    // and two become steps. The ninth, other/, is a plain folder of no known kind and is dropped
    // without being reported; ../up/ is a folder too, but it leads outside and is listed.
    QCOMPARE(p.skipped, QStringList({QStringLiteral("../outside.txt"), QStringLiteral("/etc/passwd"),
                                     QStringLiteral("DATABASE.FDB"), QStringLiteral("C:\\boot.ini"),
                                     QStringLiteral("files/../../up.txt"), QStringLiteral("../up/")}));
    QVERIFY(p.files && p.modules && !p.dump);
    QCOMPARE(p.steps.size(), 2);
}

void TestBackupArchive::extractionStaysInsideTheFolder()
{
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("shop"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(shop);
    QDir().mkpath(outside);
    // A link inside the shop folder that points out of it.
    QVERIFY(QFile::link(outside, shop + QStringLiteral("/files")));
    // The entry's own name is harmless and the plan accepts it. Only the link on disk leads out,
    // so extraction itself has to look at the real folders.
    writeFile(dir.filePath(QStringLiteral("src/files/new/evil.txt")), "evil");
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(ShopBackup::write(archive, dir.filePath(QStringLiteral("src")), {QStringLiteral("files/new/evil.txt")}, {},
                              {}, nullptr));
    ZipFileReader reader;
    QVERIFY(reader.open(archive));
    const ShopRestore::Plan plan = ShopRestore::plan(reader.entries(), QStringLiteral("DATABASE.FDB"));
    QString error;
    // Extraction has to fail as a whole and give a message; skipping the entry quietly would not
    // pass.
    QVERIFY(!ShopRestore::extract(reader, plan, shop, {}, &error));
    QVERIFY(error.contains(QLatin1String("outside")));
    // Not even the folder on the way was made out there.
    QVERIFY(QDir(outside).isEmpty());
}

// The tree mixes files that belong in a backup with ones that do not: the local database, the log
// and a linked folder. The linked folder holds an .ini file, so following the link would be a way
// for it to get into the list.
void TestBackupArchive::backupEntries()
{
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("shop/"));
    writeFile(shop + QStringLiteral("dump.sql"), "--");
    writeFile(shop + QStringLiteral("files/2024/a.jpg"), "a");
    writeFile(shop + QStringLiteral("files/2024/b.xml"), "<b/>");
    writeFile(shop + QStringLiteral("modules/m.php"), "m");
    writeFile(shop + QStringLiteral("modules/m.ini"), "m");
    writeFile(shop + QStringLiteral("Shop.ini"), "[System]");
    writeFile(shop + QStringLiteral("SysNotice.xml"), "<x/>");
    writeFile(shop + QStringLiteral("Profiles/Order.XML"), "<x/>");
    writeFile(shop + QStringLiteral("DATABASE.FDB"), "db");
    writeFile(shop + QStringLiteral("LocalDB.log"), "log");
    writeFile(dir.filePath(QStringLiteral("elsewhere/secret.ini")), "s");
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), shop + QStringLiteral("linked")));

    // The order is part of the contract: the dump, the store files, the modules, then the settings
    // with those at the top before the profiles. Inside a folder the names are sorted, m.ini
    // before m.php.
    QCOMPARE(
        ShopBackup::entries(shop, {true, true, true, true}),
        QStringList({QStringLiteral("dump.sql"), QStringLiteral("files/2024/a.jpg"), QStringLiteral("files/2024/b.xml"),
                     QStringLiteral("modules/m.ini"), QStringLiteral("modules/m.php"), QStringLiteral("Shop.ini"),
                     QStringLiteral("SysNotice.xml"), QStringLiteral("Profiles/Order.XML")}));
    // With just the fourth flag set the settings alone remain, and m.ini is not among them: an
    // .ini file below modules belongs to the modules.
    QCOMPARE(ShopBackup::entries(shop, {false, false, false, true}),
             QStringList(
                 {QStringLiteral("Shop.ini"), QStringLiteral("SysNotice.xml"), QStringLiteral("Profiles/Order.XML")}));
    QVERIFY(ShopBackup::entries(shop, {}).isEmpty());
    // Removes the dump and the modules folder from the shop folder and must leave the store files,
    // which the last check confirms.
    QVERIFY(ShopBackup::removeTransient(shop));
    QVERIFY(!QFileInfo::exists(shop + QStringLiteral("dump.sql")));
    QVERIFY(!QFileInfo::exists(shop + QStringLiteral("modules")));
    QVERIFY(QFileInfo::exists(shop + QStringLiteral("files/2024/a.jpg")));
}

// The guiless main creates a core application, so these cases run without a display.
QTEST_GUILESS_MAIN(TestBackupArchive)
#include "tst_backuparchive.moc"
