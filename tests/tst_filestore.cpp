/*
 * Checks how a file is stored in the shop's folder tree together with its database row: the folder
 * worked out from a time, the name of the copy, and AddFileRecord on success, refusal and failure.
 * init gives a test its own temporary database, loaded from Install.sql, and two temporary
 * folders, one as the shop and one for the files to be stored. Rows are written through an
 * auto-commit query on the update transaction and checked through separate queries on the read
 * transaction. The failure tests look at what is left behind as well as at the status returned.
 */
#include "TestSupport.h"

#include "platform/db/FbQuery.h"
#include "shell/FileStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestFileStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storeFolder_data();
    void storeFolder();
    void storedName_data();
    void storedName();
    void userTableRowAndCopy();
    void plainTableLeavesOutUserId();
    void unknownTablesAreRefused_data();
    void unknownTablesAreRefused();
    void vanishedSourceWritesNothing();
    void failedCopyWritesNoRow();
    void failedInsertRemovesTheCopy();

private:
    bool loadSchema();
    QString makeSource(const QString &name, const QByteArray &bytes);
    int rowCount(const QString &table);
    QStringList storedFiles();

    // The query below points to this database and its update transaction, so the database has to
    // outlive it.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<FbQuery> m_autoCommit;
    // Stands for the shop's folder; the paths that AddFileRecord returns are relative to it.
    std::unique_ptr<QTemporaryDir> m_shop;
    // Kept apart from the shop, so that a walk through the shop finds stored copies and no
    // sources.
    std::unique_ptr<QTemporaryDir> m_sources;
};

// Runs the whole install script, so the tests work on the tables and generators the program itself
// installs. False when the script cannot be opened or exec reports a failure.
bool TestFileStore::loadSchema()
{
    QFile f(testsupport::programFolder() + QStringLiteral("/Install.sql"));
    return f.open(QIODevice::ReadOnly) && m_db->exec(QString::fromUtf8(f.readAll()));
}

// Qt Test calls this before each data row as well, so no row, file or generator value carries
// over. A failed check here keeps the test function from running on a half-made setup.
void TestFileStore::init()
{
    m_db = std::make_unique<TempDatabase>();
    QVERIFY(m_db->ok());
    QVERIFY(loadSchema());
    m_autoCommit = std::make_unique<FbQuery>(&m_db->db());
    m_autoCommit->setObjectName(QStringLiteral("QAutoCommit"));
    m_autoCommit->setTransaction(&m_db->update());
    // The checks read in another transaction, and Firebird shows a row to other transactions only
    // once it is committed.
    m_autoCommit->setAutoCommit(true);
    m_shop = std::make_unique<QTemporaryDir>();
    m_sources = std::make_unique<QTemporaryDir>();
}

// Releases the query before the database it points to. The two folders stay until the next init
// replaces them or the test object goes.
void TestFileStore::cleanup()
{
    m_autoCommit.reset();
    m_db.reset();
}

// Returns the full path, or an empty string when the file cannot be made. Leaving the method
// closes the file, so the bytes are on disk before the caller uses the path.
QString TestFileStore::makeSource(const QString &name, const QByteArray &bytes)
{
    QFile f(m_sources->filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return f.fileName();
}

// Gives -1 for a failed query, so a missing table cannot pass for an empty one. The table name is
// pasted into the statement and must be a plain literal.
int TestFileStore::rowCount(const QString &table)
{
    FbQuery q(&m_db->db());
    q.setTransaction(&m_db->read());
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return q.exec() ? q.value(0).toInt() : -1;
}

// Walks exactly three levels below files (year, day, time) and returns bare names:
// files/2009/02_03/09_05/x.jpg gives x.jpg. A file at another depth is not listed, and without a
// files folder the list is empty.
QStringList TestFileStore::storedFiles()
{
    QStringList files;
    const QString root = m_shop->filePath(QStringLiteral("files"));
    for (const QFileInfo &year : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QFileInfo &day : QDir(year.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QFileInfo &time : QDir(day.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                files << QDir(time.filePath()).entryList(QDir::Files);
    return files;
}

void TestFileStore::storeFolder_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("folder");
    QTest::newRow("morning") << QDateTime(QDate(2009, 2, 3), QTime(9, 5)) << "files/2009/02_03/09_05";
    // The minute is cut, not rounded: 09:05:59.999 still belongs to 09_05.
    QTest::newRow("seconds do not count")
        << QDateTime(QDate(2009, 2, 3), QTime(9, 5, 59, 999)) << "files/2009/02_03/09_05";
    QTest::newRow("24-hour clock") << QDateTime(QDate(2010, 12, 31), QTime(23, 59)) << "files/2010/12_31/23_59";
    QTest::newRow("midnight") << QDateTime(QDate(2011, 1, 1), QTime(0, 0)) << "files/2011/01_01/00_00";
}

void TestFileStore::storeFolder()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, folder);
    QCOMPARE(FileStoreFolder(time), folder);
}

void TestFileStore::storedName_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    // Table, user id and record id are joined by underscores and followed by the source's
    // extension in lower case; the source's folder and own name do not enter.
    QTest::newRow("user table") << "u_files_store" << qint64(5) << qint64(17) << "/x/Photo.JPG"
                                << "u_files_store_5_17.jpg";
    // The user id keeps its place as 0 for a table without users.
    QTest::newRow("upper-case table") << "FILES_TOPIC" << qint64(0) << qint64(18) << "Photo.JPG"
                                      << "files_topic_0_18.jpg";
    QTest::newRow("last extension only") << "files_info" << qint64(0) << qint64(3) << "a.Tar.GZ"
                                         << "files_info_0_3.gz";
    // Without an extension the name ends after the id, with no dot.
    QTest::newRow("no extension") << "files_info" << qint64(0) << qint64(4) << "/x/README"
                                  << "files_info_0_4";
}

void TestFileStore::storedName()
{
    QFETCH(QString, table);
    QFETCH(qint64, userId);
    QFETCH(qint64, id);
    QFETCH(QString, source);
    QFETCH(QString, name);
    QCOMPARE(StoredFileName(table, userId, id, source), name);
}

void TestFileStore::userTableRowAndCopy()
{
    // The next value drawn is 17, which fixes the ID, the file name and POS checked below.
    QVERIFY(m_db->exec(QStringLiteral("SET GENERATOR GEN_U_FILES_STORE_ID TO 16")));
    // Sixteen characters and the literal's closing zero make 17 bytes, so the size and the copy
    // are also checked with a zero byte in the content.
    const QByteArray bytes("\xFF\xD8 picture bytes", 17);
    NewFileRecord file;
    file.sourceFile = makeSource(QStringLiteral("Photo.JPG"), bytes);
    file.table = QStringLiteral("u_files_store");
    file.userId = 5;
    file.elemId = 300;
    file.kindKey = QStringLiteral("kBase");
    file.formatXml = QStringLiteral("<profile/>");
    // The stored time has no milliseconds: 12:00:00.700 is kept as 12:00:00 and would lie before
    // an exact start time, hence the second of slack.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const AddedFile added = AddFileRecord(*m_autoCommit, m_shop->path(), file);
    QVERIFY(added.ok());
    QCOMPARE(added.id, 17);
    QVERIFY(added.path.endsWith(QStringLiteral("/u_files_store_5_17.jpg")));

    FbQuery q(&m_db->db());
    q.setTransaction(&m_db->read());
    q.setSql(QStringLiteral("SELECT * FROM U_FILES_STORE"));
    QVERIFY(q.exec() && !q.eof());
    QCOMPARE(q.asInt(QStringLiteral("ID")), 17);
    QVERIFY(q.isNull(QStringLiteral("BASE_ID")));
    QCOMPARE(q.asInt(QStringLiteral("USER_ID")), 5);
    QCOMPARE(q.asInt(QStringLiteral("ELEM_ID")), 300);
    QCOMPARE(q.asString(QStringLiteral("KIND_KEY")), QStringLiteral("kBase"));
    QCOMPARE(q.asString(QStringLiteral("FILE_NAME")), QStringLiteral("u_files_store_5_17.jpg"));
    QCOMPARE(q.asInt(QStringLiteral("FILE_SIZE")), bytes.size());
    QCOMPARE(q.asInt(QStringLiteral("UPLOAD_OK")), 2);
    // No realName was set, so the source's own file name is expected.
    QCOMPARE(q.asString(QStringLiteral("REAL_NAME")), QStringLiteral("Photo.JPG"));
    QVERIFY(q.isNull(QStringLiteral("PARENT_ID")));
    QCOMPARE(q.asString(QStringLiteral("FORMAT_XML")), QStringLiteral("<profile/>"));
    QCOMPARE(q.asInt(QStringLiteral("POS")), 17);
    const QDateTime uploaded = q.asDateTime(QStringLiteral("UPLOAD_TIME"));
    QCOMPARE(uploaded.time().msec(), 0);
    QVERIFY(uploaded >= before && uploaded <= QDateTime::currentDateTime());
    QVERIFY(!q.next());

    // The returned path is the folder of the stored upload time, and the copy lies there.
    QCOMPARE(added.path, FileStoreFolder(uploaded) + QStringLiteral("/u_files_store_5_17.jpg"));
    QFile copy(m_shop->filePath(added.path));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
}

void TestFileStore::plainTableLeavesOutUserId()
{
    QVERIFY(m_db->exec(QStringLiteral("SET GENERATOR GEN_FILES_TOPIC_ID TO 17")));
    NewFileRecord file;
    file.sourceFile = makeSource(QStringLiteral("Photo.JPG"), "abc");
    file.realName = QStringLiteral("Front view");
    file.table = QStringLiteral("files_topic");
    file.userId = 0;
    file.elemId = 9;
    file.parentId = 4;
    file.kindKey = QStringLiteral("kDescr");
    // The shop folder ends in a slash here and has none in the test above; both forms have to
    // work.
    const AddedFile added = AddFileRecord(*m_autoCommit, m_shop->path() + QLatin1Char('/'), file);
    QVERIFY(added.ok());
    QVERIFY(added.path.endsWith(QStringLiteral("/files_topic_0_18.jpg")));
    QVERIFY(QFile::exists(m_shop->filePath(added.path)));

    FbQuery q(&m_db->db());
    q.setTransaction(&m_db->read());
    q.setSql(QStringLiteral("SELECT * FROM FILES_TOPIC"));
    QVERIFY(q.exec() && !q.eof());
    // The table has no such column, so the insert has to leave the user id out or it would fail.
    QCOMPARE(q.fieldIndex(QStringLiteral("USER_ID")), -1);
    QCOMPARE(q.asString(QStringLiteral("FILE_NAME")), QStringLiteral("files_topic_0_18.jpg"));
    QCOMPARE(q.asString(QStringLiteral("REAL_NAME")), QStringLiteral("Front view"));
    QCOMPARE(q.asInt(QStringLiteral("PARENT_ID")), 4);
    QCOMPARE(q.asInt(QStringLiteral("POS")), 18);
    QCOMPARE(m_db->errors.size(), 0);
}

// SQL cannot take a table name as a parameter, so a name has to be refused unless it is a known
// table in its plain form; even an existing table in quotes is refused.
void TestFileStore::unknownTablesAreRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("not in the schema") << "files_nothing";
    QTest::newRow("statement in the name") << "files_topic (ID) VALUES (1); DELETE FROM files_topic; --";
    QTest::newRow("quoted") << "\"FILES_TOPIC\"";
    QTest::newRow("empty") << "";
}

void TestFileStore::unknownTablesAreRefused()
{
    QFETCH(QString, table);
    NewFileRecord file;
    file.sourceFile = makeSource(QStringLiteral("a.txt"), "abc");
    file.table = table;
    QCOMPARE(AddFileRecord(*m_autoCommit, m_shop->path(), file).status, AddedFile::UnknownTable);
    QVERIFY(!QFileInfo::exists(m_shop->filePath(QStringLiteral("files"))));
    QCOMPARE(rowCount(QStringLiteral("FILES_TOPIC")), 0);
    // A step of 0 reads the generator without moving it; 0 shows that no ID was drawn for the
    // refused record.
    QCOMPARE(m_db->db().genId(QStringLiteral("GEN_FILES_TOPIC_ID"), 0), 0);
}

void TestFileStore::vanishedSourceWritesNothing()
{
    NewFileRecord file;
    file.sourceFile = makeSource(QStringLiteral("gone.jpg"), "abc");
    // The path is a real one, but its file is gone by the time of the call.
    QVERIFY(QFile::remove(file.sourceFile));
    file.table = QStringLiteral("files_info");
    QCOMPARE(AddFileRecord(*m_autoCommit, m_shop->path(), file).status, AddedFile::SourceMissing);
    QCOMPARE(rowCount(QStringLiteral("FILES_INFO")), 0);
    QVERIFY(storedFiles().isEmpty());
}

void TestFileStore::failedCopyWritesNoRow()
{
    // A plain file where the store's folder should be: the folders cannot be made, so nothing is copied.
    QFile blocker(m_shop->filePath(QStringLiteral("files")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NewFileRecord file;
    file.sourceFile = makeSource(QStringLiteral("a.png"), "abc");
    file.table = QStringLiteral("files_info");
    QCOMPARE(AddFileRecord(*m_autoCommit, m_shop->path(), file).status, AddedFile::CannotCopy);
    QCOMPARE(rowCount(QStringLiteral("FILES_INFO")), 0);
}

void TestFileStore::failedInsertRemovesTheCopy()
{
    // A files table whose columns do not take the row: the insert fails after the copy was made.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE FILES_BROKEN (ID INTEGER NOT NULL PRIMARY KEY, ELEM_ID INTEGER); "
                                      "CREATE GENERATOR GEN_FILES_BROKEN_ID")));
    NewFileRecord file;
    file.sourceFile = makeSource(QStringLiteral("a.png"), "abc");
    file.table = QStringLiteral("files_broken");
    QCOMPARE(AddFileRecord(*m_autoCommit, m_shop->path(), file).status, AddedFile::DatabaseError);
    QCOMPARE(m_db->errors.size(), 1);
    QCOMPARE(rowCount(QStringLiteral("FILES_BROKEN")), 0);
    // The copy was made before the insert, so an empty list means it was removed again.
    QVERIFY(storedFiles().isEmpty());
}

QTEST_GUILESS_MAIN(TestFileStore)
#include "tst_filestore.moc"
