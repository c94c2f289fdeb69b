/*
 * Saves and reloads a shop's connection and transfer settings, with the plain values going to the
 * shop's ini file and the two passwords to a secret store. One secret service is started for the
 * whole run, while each test gets a new temporary folder that holds both the shop folders and the
 * secrets' folder. Round trips save with one ConnectParams and load with another, so a value can
 * only have come from storage. The password tests also search the files below the temporary folder
 * for the secrets themselves.
 */
#include "SecretService.h"

#include "exchange/ConnectParams.h"
#include "platform/os/IniFile.h"
#include "platform/os/SecretStore.h"
#include "shell/ShopSettings.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing or unreadable file gives an empty array, the same as an empty file, so a check that
// some text is absent means little unless another check shows that the file has content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The URL has no scheme, so a save has to add one, and the port is not the default 80. The texts
// all differ, so two fields swapped on the way to storage or back would show. The password is
// partly Cyrillic, which makes searches for it depend on UTF-8.
ConnectionTexts sample()
{
    ConnectionTexts c;
    c.url = QStringLiteral("shop.example");
    c.login = QStringLiteral("manager");
    c.password = QStringLiteral("Секрет-42");
    c.proxy = QStringLiteral("proxy.local");
    c.port = QStringLiteral("3128");
    c.proxyLogin = QStringLiteral("puser");
    c.proxyPassword = QStringLiteral("proxy secret");
    return c;
}

// Files below the folder that hold the text as it is or merely Base64-encoded.
QStringList filesRevealing(const QString &folder, const QString &secret)
{
    QStringList out;
    const QByteArray plain = secret.toUtf8();
    // Hidden files count too, since a secret in a dot file would be just as readable.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = readAll(path);
        // The Base64 form looked for is that of the secret encoded by itself, as in the file that
        // withoutSecretServiceNothingIsSaved writes.
        if (bytes.contains(plain) || bytes.contains(plain.toBase64()))
            out << path;
    }
    return out;
}

} // namespace

class TestConnectParams : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaultsOfAnEmptyShop();
    void savedAndLoaded();
    void withoutSecretServiceNothingIsSaved();
    void passwordSavingOff();
    void shopsKeepTheirOwnPasswords();
    void schemeAddedOnlyWhenMissing_data();
    void schemeAddedOnlyWhenMissing();
    void presetsSetFourNumbers_data();
    void presetsSetFourNumbers();
    void unreadableNumbersFallBack();
    void answerLimitFollowsTheTransferLimits_data();
    void answerLimitFollowsTheTransferLimits();

private:
    SecretService m_service;
    // Assigning a new folder in init deletes the one of the previous test with all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString shopFolder(const QString &name) const { return m_dir->filePath(name); }
    // Shops in one test share this folder, so only their storage keys keep their passwords apart.
    QString secrets() const { return m_dir->filePath(QStringLiteral("config")); }
};

// A failure here ends the run before any test, since the password tests need the service.
void TestConnectParams::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.error()));
}

void TestConnectParams::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestConnectParams::defaultsOfAnEmptyShop()
{
    // The shop folder is named but never created, so every value below is a default.
    ShopSettings s;
    s.setShopFolder(shopFolder(QStringLiteral("a")));
    ConnectParams p(&s, secrets());
    p.loadConnection();
    p.loadOptions();
    QCOMPARE(p.connection.url, QStringLiteral("http://"));
    QCOMPARE(p.connection.login, QStringLiteral("admin"));
    QVERIFY(p.connection.password.isEmpty());
    QVERIFY(p.connection.proxy.isEmpty());
    QVERIFY(!p.passSave);
    QCOMPARE(p.codePage, QStringLiteral("windows-1251"));
    QCOMPARE(p.options, TransferOptions());
    QCOMPARE(p.options.bufferSize, 16384);
    QCOMPARE(p.proxyPortNumber(), 80);
}

void TestConnectParams::savedAndLoaded()
{
    ShopSettings s;
    s.setShopFolder(shopFolder(QStringLiteral("a")));
    QVERIFY(QDir().mkpath(s.shopFolder()));
    ConnectParams p(&s, secrets());
    p.connection = sample();
    p.passSave = true;
    // These differ from the defaults, for example 700 against 3000 and 20000 against 16384, so a
    // load that silently fell back would be noticed.
    p.options = {700, 800, 900, 20000, true};
    QString error;
    QVERIFY2(p.save(&error), qPrintable(error));
    // The save also corrects the object in memory: the URL now has its scheme, not just the one in
    // the file.
    QCOMPARE(p.connection.url, QStringLiteral("http://shop.example"));

    const QByteArray ini = readAll(s.shopIniFile());
    QVERIFY(ini.contains("URL=http://shop.example"));
    QVERIFY(ini.contains("PassSave=True"));
    QVERIFY(ini.contains("FileReSend=True"));
    // The checks above proved that the ini file was read, so the absence of the passwords here is
    // a real result.
    QVERIFY(!ini.contains(sample().password.toUtf8()));
    QVERIFY(!ini.contains("proxy secret"));

    // The secret service holds them; no file anywhere holds them readably.
    QVERIFY(p.secretsAvailable());
    // The search starts at the temporary folder, so it covers the shop's files and the secrets'
    // folder alike. On a failure the comparison prints the paths found.
    QCOMPARE(filesRevealing(m_dir->path(), sample().password), QStringList());
    QCOMPARE(filesRevealing(m_dir->path(), sample().proxyPassword), QStringList());

    ConnectParams q(&s, secrets());
    q.loadConnection();
    q.loadOptions();
    ConnectionTexts expected = sample();
    expected.url = QStringLiteral("http://shop.example");
    QCOMPARE(q.connection, expected);
    QVERIFY(q.passSave);
    QCOMPARE(q.options, p.options);
    QCOMPARE(q.proxyPortNumber(), 3128);
    QCOMPARE(q.readTransferLimits().maxGetInstr, 700);
}

void TestConnectParams::withoutSecretServiceNothingIsSaved()
{
    ShopSettings s;
    s.setShopFolder(shopFolder(QStringLiteral("a")));
    QVERIFY(QDir().mkpath(s.shopFolder()));
    // With this wish set beforehand, the load below does try to fetch the passwords.
    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("PassSave"), QStringLiteral("True"));
    ConnectParams p(&s, secrets());
    // The file earlier builds wrote: a digest of the key and the password in Base64, readable by anyone
    // with a copy.
    const QString earlier = QDir(secrets()).filePath(QStringLiteral("Secrets.ini"));
    QVERIFY(QDir().mkpath(secrets()));
    {
        // In this file the entry name is the SHA-256 of the storage key in hexadecimal and the
        // section is the storage service's name, so the entry belongs to exactly this shop's
        // password.
        const QByteArray key =
            QCryptographicHash::hash(p.storageKey(QStringLiteral("Password")).toUtf8(), QCryptographicHash::Sha256)
                .toHex();
        // The file object ends with this block, which flushes and closes it before loadConnection
        // looks at the folder.
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[" + ConnectParams::storageService().toUtf8() + "]\r\n" + key +
                "=b64:" + QStringLiteral("old secret").toUtf8().toBase64() + "\r\n");
    }

    // From this object on the secret service cannot be reached, for the load and save of p and for
    // the load of q. It has to come before loadConnection.
    const SecretService::Absent absent;
    p.loadConnection();
    QVERIFY(!p.secretsAvailable());
    QVERIFY(p.passSave);
    // The old value is not taken over: the load leaves the password empty and removes the file
    // that held it.
    QVERIFY(p.connection.password.isEmpty());
    QVERIFY(!QFile::exists(earlier));

    p.connection = sample();
    // Passwords that cannot be stored do not make the save fail, as the other settings are still
    // written.
    QVERIFY(p.save());
    QCOMPARE(filesRevealing(m_dir->path(), sample().password), QStringList());
    QCOMPARE(filesRevealing(m_dir->path(), sample().proxyPassword), QStringList());
    // The wish stays for a session that has a secret service; this one asks again at the next start.
    QVERIFY(readAll(s.shopIniFile()).contains("PassSave=True"));
    ConnectParams q(&s, secrets());
    q.loadConnection();
    QVERIFY(q.connection.password.isEmpty());
    QVERIFY(q.connection.proxyPassword.isEmpty());
}

void TestConnectParams::passwordSavingOff()
{
    ShopSettings s;
    s.setShopFolder(shopFolder(QStringLiteral("a")));
    QVERIFY(QDir().mkpath(s.shopFolder()));
    ConnectParams p(&s, secrets());
    p.connection = sample();
    p.passSave = true;
    QVERIFY(p.save());

    // Unticked: the stored values stay where they are but are not read.
    p.passSave = false;
    // A text different from the stored one, so the last check can tell whether this save overwrote
    // the stored password.
    p.connection.password = QStringLiteral("typed, never saved");
    QVERIFY(p.save());
    QVERIFY(!readAll(s.shopIniFile()).contains("typed, never saved"));
    ConnectParams q(&s, secrets());
    q.loadConnection();
    QVERIFY(!q.passSave);
    QVERIFY(q.connection.password.isEmpty());
    QVERIFY(q.connection.proxyPassword.isEmpty());

    SecretStore store(ConnectParams::storageService(), secrets());
    QString kept;
    // The key comes from q while the value was saved through p: two objects for the same shop
    // folder must arrive at the same key.
    QVERIFY(store.read(q.storageKey(QStringLiteral("Password")), &kept));
    QCOMPARE(kept, sample().password);
}

void TestConnectParams::shopsKeepTheirOwnPasswords()
{
    ShopSettings a;
    a.setShopFolder(shopFolder(QStringLiteral("shops/a")));
    ShopSettings b;
    b.setShopFolder(shopFolder(QStringLiteral("shops/b")));
    QVERIFY(QDir().mkpath(a.shopFolder()));
    QVERIFY(QDir().mkpath(b.shopFolder()));
    ConnectParams pa(&a, secrets());
    pa.connection = sample();
    pa.passSave = true;
    QVERIFY(pa.save());
    ConnectParams pb(&b, secrets());
    // Both shops have the same URL and login, so the folder is what must make their keys differ.
    // With equal keys this save would replace the password of the first shop.
    pb.connection = sample();
    pb.connection.password = QStringLiteral("other");
    pb.passSave = true;
    QVERIFY(pb.save());

    ConnectParams ra(&a, secrets());
    ra.loadConnection();
    ConnectParams rb(&b, secrets());
    rb.loadConnection();
    QCOMPARE(ra.connection.password, sample().password);
    QCOMPARE(rb.connection.password, QStringLiteral("other"));
    QVERIFY(ra.storageKey(QStringLiteral("Password")) != rb.storageKey(QStringLiteral("Password")));
    QVERIFY(ConnectParams::storageService().startsWith(QStringLiteral("Korvan Shop 6.")));
}

void TestConnectParams::schemeAddedOnlyWhenMissing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bare host") << "shop.example"
                               << "http://shop.example";
    QTest::newRow("empty") << ""
                           << "http://";
    QTest::newRow("http") << "http://shop.example"
                          << "http://shop.example";
    QTest::newRow("https") << "https://shop.example/sub"
                           << "https://shop.example/sub";
    // The scheme is recognised whatever its case, and the typed text is kept as it is, not turned
    // into lower case.
    QTest::newRow("upper case scheme") << "HTTP://shop.example"
                                       << "HTTP://shop.example";
    QTest::newRow("http inside the name") << "myhttpshop.example"
                                          << "http://myhttpshop.example";
    // Without the two slashes "http:" does not count as a scheme, so the text is treated as a host
    // and gets the whole prefix.
    QTest::newRow("http without slashes") << "http:shop"
                                          << "http://http:shop";
}

void TestConnectParams::schemeAddedOnlyWhenMissing()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QCOMPARE(ConnectParams::withScheme(typed), saved);
}

void TestConnectParams::presetsSetFourNumbers_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QList<int>>("numbers");
    // The numbers stand in the order of the comparison in the test: maxGetInstr, maxPostInstr,
    // maxFileSize, bufferSize.
    QTest::newRow("dial-up") << int(ConnectParams::DialUp) << QList<int>{500, 500, 100, 8192};
    QTest::newRow("DSL") << int(ConnectParams::DSL) << QList<int>{3000, 1000, 500, 16384};
    QTest::newRow("broadband") << int(ConnectParams::BroadBand) << QList<int>{3000, 1000, 1024, 32768};
    QTest::newRow("T1") << int(ConnectParams::T1) << QList<int>{3000, 1000, 2048, 65536};
}

void TestConnectParams::presetsSetFourNumbers()
{
    QFETCH(int, preset);
    QFETCH(QList<int>, numbers);
    ShopSettings s;
    ConnectParams p(&s, secrets());
    // No preset uses 1 to 4, so a number that applyPreset left alone would show. The re-send flag
    // starts as true because a preset must not touch it.
    p.options = {1, 2, 3, 4, true};
    p.applyPreset(ConnectParams::Preset(preset));
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{p.options.maxGetInstr, p.options.maxPostInstr, p.options.maxFileSize, p.options.bufferSize}),
             numbers);
    QVERIFY(p.options.fileReSend);
}

void TestConnectParams::unreadableNumbersFallBack()
{
    ShopSettings s;
    s.setShopFolder(shopFolder(QStringLiteral("a")));
    QVERIFY(QDir().mkpath(s.shopFolder()));
    s.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QStringLiteral("many"));
    // Spaces around a number do no harm: this reads as 250, while "many" above falls back to 3000.
    s.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxFileSize"), QStringLiteral(" 250 "));
    // Only the spelling "True", which the save writes, switches the flag on; in lower case it
    // reads as false.
    s.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("FileReSend"), QStringLiteral("true"));
    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("Port"), QStringLiteral("eighty"));
    ConnectParams p(&s, secrets());
    p.loadConnection();
    p.loadOptions();
    QCOMPARE(p.options.maxGetInstr, 3000);
    QCOMPARE(p.options.maxFileSize, 250);
    QVERIFY(!p.options.fileReSend);
    QCOMPARE(p.proxyPortNumber(), 80);
    QCOMPARE(p.readTransferLimits().maxGetInstr, 3000);
}

void TestConnectParams::answerLimitFollowsTheTransferLimits_data()
{
    QTest::addColumn<int>("maxGetInstr");
    QTest::addColumn<int>("maxFileSize");
    QTest::addColumn<qint64>("megabytes");
    // The rows fit 32 KB for each row requested and 4 KB for each unit of maxFileSize, whichever
    // is more, held between 256 and 2048 MB. 20000 rows give 640000 KB, or 625 MB; 100000 units
    // give 400000 KB, or 390.6 MB, which the whole-number division in the test cuts to 390.
    QTest::newRow("defaults") << 3000 << 500 << qint64(256);
    QTest::newRow("leased line preset") << 3000 << 2048 << qint64(256);
    QTest::newRow("largest file batches") << 3000 << 100000 << qint64(390);
    QTest::newRow("20000 rows a request") << 20000 << 500 << qint64(625);
    QTest::newRow("a million rows a request") << 1000000 << 500 << qint64(2048);
}

void TestConnectParams::answerLimitFollowsTheTransferLimits()
{
    QFETCH(int, maxGetInstr);
    QFETCH(int, maxFileSize);
    QFETCH(qint64, megabytes);
    ShopSettings s;
    s.setShopFolder(shopFolder(QStringLiteral("a")));
    QVERIFY(QDir().mkpath(s.shopFolder()));
    s.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QString::number(maxGetInstr));
    s.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxFileSize"), QString::number(maxFileSize));
    const ConnectParams p(&s, secrets());
    // loadOptions is never called here, so readTransferLimits must take the numbers from the
    // shop's ini file itself.
    QCOMPARE(p.readTransferLimits().answerLimitBytes() / (1024 * 1024), megabytes);
}

QTEST_GUILESS_MAIN(TestConnectParams)
#include "tst_connectparams.moc"
