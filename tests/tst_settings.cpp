#include "platform/os/IniFile.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopSettings.h"

#include <QDir>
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
    void shopSwitchMovesShopIni();

private:
    QString read(const QString &file);
    std::unique_ptr<QTemporaryDir> m_dir;
};

QString TestSettings::read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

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
    QVERIFY(!QFile::exists(ProgramPaths::appIniFile()));
    s.WriteAppIni(QStringLiteral("DBShop"), QStringLiteral("DBPageSize"), QStringLiteral("8192"));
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
    QCOMPARE(read(file), QStringLiteral("; kept comment\r\n[A]\r\nk1=new\r\nodd line\r\nk2=v2\r\n\r\n[B]\r\nk=b\r\n"
                                        "\r\n[C]\r\nz=a=b\r\n"));
    QCOMPARE(ini.readString(QStringLiteral("C"), QStringLiteral("z")), QStringLiteral("a=b"));
    QCOMPARE(ini.keys(QStringLiteral("A")), (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
    ini.eraseSection(QStringLiteral("B"));
    QCOMPARE(ini.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

void TestSettings::namesMatchWithoutCaseValuesAsWritten()
{
    IniFile ini(m_dir->filePath(QStringLiteral("y.ini")));
    ini.writeString(QStringLiteral("Connect"), QStringLiteral("Host"), QStringLiteral("  Shop.Example  "));
    QCOMPARE(ini.readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("Shop.Example"));
    ini.writeString(QStringLiteral("connect"), QStringLiteral("HOST"), QStringLiteral("Другой"));
    QCOMPARE(ini.keys(QStringLiteral("Connect")).size(), 1);
    QCOMPARE(ini.readString(QStringLiteral("Connect"), QStringLiteral("Host")), QStringLiteral("Другой"));
}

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
}

void TestSettings::refusedWriteRaises()
{
    ShopSettings s;
    s.setShopFolder(m_dir->filePath(QStringLiteral("missing")));
    try {
        s.WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QStringLiteral("1"));
        QFAIL("no error raised");
    } catch (const IniWriteError &e) {
        QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Unable to write to ") + s.shopIniFile());
    }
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

void TestSettings::shopSwitchMovesShopIni()
{
    QTemporaryDir other;
    ShopSettings s;
    s.setShopFolder(m_dir->path());
    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("Login"), QStringLiteral("first"));
    s.setShopFolder(other.path());
    QCOMPARE(s.ReadShopIni(QStringLiteral("Connect"), QStringLiteral("Login"), QStringLiteral("none")),
             QStringLiteral("none"));
    s.WriteShopIni(QStringLiteral("Connect"), QStringLiteral("Login"), QStringLiteral("second"));
    QVERIFY(QFile::exists(other.filePath(QStringLiteral("Shop.ini"))));
    QVERIFY(s.shopFolder().endsWith(QLatin1Char('/')));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
