/*
 * Checks Md5Hex in three ways: against fixed digests, against Qt's own MD5 at lengths where the
 * padding changes, and on one word in two encodings. The fixed digests do not depend on Qt, while
 * the comparison with QCryptographicHash allows lengths for which no digest is written down. Both
 * sides are compared as lower-case hex text.
 */
#include "shell/Md5Hex.h"

#include <QCryptographicHash>
#include <QTest>

class TestMd5 : public QObject
{
    Q_OBJECT
private slots:
    void rfc1321_data();
    void rfc1321();
    void blockEdges_data();
    void blockEdges();
    void bytesAreDigestedAsTheyAre();
};

void TestMd5::rfc1321_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("a") << QByteArray("a") << "0cc175b9c0f1b6a831c399e269772661";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("message digest") << QByteArray("message digest") << "f96b697d7cb7938d525a2f31aaf161d0";
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz") << "c3fcd3d76192e4007dfb496cca67e13b";
    QTest::newRow("62 characters") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                   << "d174ab98d277d9f5a5611c2c9f419d9f";
    QTest::newRow("80 digits")
        << QByteArray("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
        << "57edf4a22be3c955ac49da2e2107b67a";
}

void TestMd5::rfc1321()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, digest);
    QCOMPARE(Md5Hex(text), digest);
}

void TestMd5::blockEdges_data()
{
    QTest::addColumn<int>("length");
    // MD5 appends at least nine bytes, a marker and an eight-byte length, and fills up to 64. So
    // 55 bytes still fit one block and 56 need two; 119 fit two and 120 need three.
    for (int n : {54, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestMd5::blockEdges()
{
    QFETCH(int, length);
    QByteArray text(length, 'x');
    // The letters repeat every 26 bytes, which does not divide 64, so neighbouring blocks differ:
    // the second starts with m. A block digested twice or skipped would show.
    for (int i = 0; i < length; ++i)
        text[i] = char('a' + i % 26);
    QCOMPARE(Md5Hex(text), QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex()));
}

void TestMd5::bytesAreDigestedAsTheyAre()
{
    const QByteArray utf8 = QStringLiteral("пароль").toUtf8();
    const QByteArray cp1251("\xEF\xE0\xF0\xEE\xEB\xFC"); // the same word in windows-1251
    QCOMPARE(Md5Hex(utf8), QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Md5).toHex()));
    QCOMPARE(Md5Hex(cp1251), QString::fromLatin1(QCryptographicHash::hash(cp1251, QCryptographicHash::Md5).toHex()));
    QVERIFY(Md5Hex(utf8) != Md5Hex(cp1251));
    // The top bit must come back in at the bottom: a plain shift would give 2, the rotation gives
    // 3.
    QCOMPARE(RotateLeft(0x80000001u, 1), 0x00000003u);
}

QTEST_GUILESS_MAIN(TestMd5)
#include "tst_md5.moc"
