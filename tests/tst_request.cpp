/*
 * Checks the exchange layer with Qt Test: how request fields become a multipart body, how an
 * answer is sorted into a message key, payload and kind, how values are written as text, and how
 * zip archives, the request log and code pages behave. Table-driven tests take their rows from the
 * matching _data slot, and the others build their own input. Request tests share one fixed time
 * and the boundary derived from it, so whole bodies can be compared byte for byte. Archives are
 * packed in memory by the same ZipArchive class that unpacks them, and files go into temporary
 * folders removed when the test ends.
 */
#include "exchange/AnswerClassifier.h"
#include "exchange/RequestEngine.h"
#include "exchange/RequestEnvelope.h"
#include "exchange/RequestLog.h"
#include "exchange/TMsMultiPartFormDataStream.h"
#include "exchange/WireValues.h"
#include "platform/os/TextCodec.h"
#include "platform/zip/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The time fields all differ, and the milliseconds (10) need zero padding, so a swapped or
// unpadded field in the boundary would show up.
const QDateTime stamp(QDate(2024, 3, 5), QTime(7, 8, 9, 10));
// Derived from stamp: 27 dashes, then month 03, day 05, year 24, hour 07, minute 08, second 09 and
// milliseconds 010.
const QByteArray boundary = "---------------------------030524070809010";

// Builds the expected bytes of one text field. The line break before a boundary belongs to the
// delimiter and not to the previous value, so the very first part goes without it.
QByteArray textPart(const QByteArray &name, const QByteArray &value, bool first = false)
{
    return (first ? "" : "\r\n") + QByteArray("--") + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"\r\n\r\n" + value;
}

struct Part
{
    QByteArray header;
    QByteArray body;
};

// Splits a body at its boundary lines; each part keeps its header lines and its bytes.
QList<Part> splitBody(const QByteArray &body, const QByteArray &b)
{
    // Relies on a closing boundary at the end of the body, because that is what stops the loop.
    QList<Part> parts;
    const QByteArray marker = "--" + b;
    qsizetype at = body.indexOf(marker);
    while (at >= 0) {
        const qsizetype start = at + marker.size();
        // Two dashes right after the marker mean the closing boundary, so no further part follows.
        if (body.mid(start, 2) == "--")
            break;
        // Searching for the marker together with its leading line break keeps that break out of
        // the part's bytes, so binary content such as a zip comes out at its exact length.
        const qsizetype next = body.indexOf("\r\n" + marker, start);
        const QByteArray chunk = body.mid(start + 2, next - start - 2);
        // The first blank line ends the headers. Later ones belong to the content and stay in the
        // body.
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        parts << Part{chunk.left(split), chunk.mid(split + 4)};
        // Skips the two bytes of the line break, so that at again points to the dashes of the next
        // marker.
        at = next + 2;
    }
    return parts;
}

// Takes the first name=" in the header. The text filename=" contains the same characters, so this
// works because the field name is written before the file name.
QByteArray partName(const Part &p)
{
    const qsizetype a = p.header.indexOf("name=\"") + 6;
    return p.header.mid(a, p.header.indexOf('"', a) - a);
}

} // namespace

// Qt Test runs the private slots as test functions in the order they are declared. A slot whose
// name ends in _data is not run as a test itself but fills the table for the slot named without
// that ending.
class TestRequest : public QObject
{
    Q_OBJECT
private slots:
    void boundaryFromTime();
    void bodyByteForByte_data();
    void bodyByteForByte();
    void zippedPartsInOrder();
    void unreadableDataFileFails();
    void paramLinesJoined_data();
    void paramLinesJoined();
    void answerClasses_data();
    void answerClasses();
    void wireNumbers_data();
    void wireNumbers();
    void wireDatesAndTexts();
    void archiveLeavingFolderRefused_data();
    void archiveLeavingFolderRefused();
    void archiveExtractsAndReplaces();
    void archiveUnpacksWithinItsLimit_data();
    void archiveUnpacksWithinItsLimit();
    void archiveThatUnderstatesItsSizes();
    void logKeepsLastSeventyLines();
    void logTimeWithoutTimeZone();
    void logKeepsTheBeginningOfALongEntry();
    void codePageNeverSubstitutes();
    void textInPiecesDecodesAsAWhole_data();
    void textInPiecesDecodesAsAWhole();
};

void TestRequest::boundaryFromTime()
{
    QCOMPARE(TMsMultiPartFormDataStream::NewBoundary(stamp), boundary);
    TMsMultiPartFormDataStream s(stamp);
    QCOMPARE(s.ContentType, "multipart/form-data; boundary=" + boundary);
    // A fresh stream starts with FirstPart set, which goes with the first boundary having no line
    // break before it.
    QVERIFY(s.FirstPart);
}

void TestRequest::bodyByteForByte_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("five text parts") << false;
    QTest::newRow("command, options and data file") << true;
}

void TestRequest::bodyByteForByte()
{
    QFETCH(bool, full);
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("dump.zip"));
    {
        // The inner block closes the file before the request is built, so its bytes are on disk
        // when the envelope reads them.
        QFile f(dataFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is given explicitly because the data contains a zero byte, at which a plain C
        // string would end after four bytes.
        f.write(QByteArray("PK\x03\x04\x00\xff", 6));
    }
    RequestFields f;
    f.login = "admin";
    f.passDigest = "21232f297a57a5a743894a0e4a801fc3";
    f.maxGetInstr = 3000;
    f.maxPostInstr = 1000;
    f.maxFileSize = 500;
    if (full) {
        f.command = "GET_TABLES";
        f.options = "starting=yes&get_command=GET_TOPIC";
        f.dataFile = dataFile;
    }
    TMsMultiPartFormDataStream body(stamp);
    QVERIFY(RequestEnvelope::build(f, body));

    // The order of the parts is part of the contract: the command comes between the password and
    // the limits, while its options and the data file follow the limits. Without a command,
    // options or file, those parts are left out entirely and not sent empty.
    QByteArray expected = textPart("login", "admin", true) + textPart("pass", "21232f297a57a5a743894a0e4a801fc3");
    if (full)
        expected += textPart("command", "GET_TABLES");
    expected +=
        textPart("max_get_instr", "3000") + textPart("max_post_instr", "1000") + textPart("max_size_file", "500");
    if (full) {
        expected += textPart("command_options", "starting=yes&get_command=GET_TOPIC");
        expected += "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"data_file\"; filename=\"" +
                    QFile::encodeName(dataFile) + "\"\r\nContent-Type: application/zip\r\n\r\n" +
                    QByteArray("PK\x03\x04\x00\xff", 6);
    }
    expected += "\r\n--" + boundary + "--\r\n";
    QCOMPARE(body.data(), expected);
    // After the closing boundary FirstPart must be set again, as in a new stream.
    QVERIFY(body.FirstPart);
}

void TestRequest::zippedPartsInOrder()
{
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("shop/files"));
    QVERIFY(QDir().mkpath(files + QStringLiteral("/2024/0305_07/08_09")));
    const QString inside = files + QStringLiteral("/2024/0305_07/08_09/picture.jpg");
    const QString outside = dir.filePath(QStringLiteral("loose.txt"));
    // Each file contains its own path, so the unpacked data shows which source file it came from.
    for (const QString &p : {inside, outside}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(p.toUtf8());
    }
    RequestFields f;
    f.login = "admin";
    f.passDigest = "d";
    f.command = "UPLOAD_FILES";
    f.fileList = {inside, outside};
    // A file below this folder is stored under its path relative to it. The other file lies
    // outside, so just its bare name is kept.
    f.filesFolder = files;
    f.paramLines = {"file1=a", "name=two words"};
    f.xmlText = "<DIRERADORA Version=\"v\"/>";
    f.tempZipName = "/opt/kshop/TempZipFile.zip";
    TMsMultiPartFormDataStream body(stamp);
    QVERIFY(RequestEnvelope::build(f, body));

    const QList<Part> parts = splitBody(body.data(), boundary);
    QList<QByteArray> names;
    for (const Part &p : parts)
        names << partName(p);
    // This comparison also guards the fixed indexes below: when it fails, QCOMPARE leaves the
    // function before parts[6] to parts[8] are touched.
    QCOMPARE(names, (QList<QByteArray>{"login", "pass", "command", "max_get_instr", "max_post_instr", "max_size_file",
                                       "zip_files", "string_file", "xml_file"}));
    // The six text fields take indexes 0 to 5, so the three zipped parts are 6 to 8. They share
    // the one file name from tempZipName, and the field name alone tells them apart.
    for (int i = 6; i < 9; ++i) {
        QVERIFY(parts[i].header.contains("; filename=\"/opt/kshop/TempZipFile.zip\"\r\nContent-Type: application/zip"));
    }
    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::unpack(parts[6].body, &entries));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].name, QStringLiteral("2024/0305_07/08_09/picture.jpg"));
    QCOMPARE(entries[0].data, inside.toUtf8());
    QCOMPARE(entries[1].name, QStringLiteral("loose.txt"));
    QByteArray text;
    QVERIFY(ZipArchive::readEntry(parts[7].body, QStringLiteral("SomeData.txt"), &text));
    // The second line contains a blank, so it is quoted as a whole before the two are joined with
    // an ampersand.
    QCOMPARE(text, QByteArray("file1=a&\"name=two words\""));
    QVERIFY(ZipArchive::readEntry(parts[8].body, QStringLiteral("SomeData.xml"), &text));
    QCOMPARE(text, f.xmlText);
}

void TestRequest::unreadableDataFileFails()
{
    RequestFields f;
    // A data file that cannot be read must fail the whole build, and the error has to name the
    // file instead of the request going out without it.
    f.dataFile = QStringLiteral("/nonexistent/dump.zip");
    TMsMultiPartFormDataStream body(stamp);
    QString error;
    QVERIFY(!RequestEnvelope::build(f, body, &error));
    QVERIFY(error.contains(QStringLiteral("dump.zip")));
}

void TestRequest::paramLinesJoined_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("joined");
    QTest::newRow("plain") << QList<QByteArray>{"a=1", "b=%D0%9C"} << QByteArray("a=1&b=%D0%9C");
    // A single empty line becomes a pair of quotes, which keeps it distinct from having no lines.
    // Among other lines an empty one stays bare, as in the next row.
    QTest::newRow("one empty line") << QList<QByteArray>{""} << QByteArray("\"\"");
    QTest::newRow("empty among others") << QList<QByteArray>{"a=1", ""} << QByteArray("a=1&");
    QTest::newRow("blank") << QList<QByteArray>{"a=x y"} << QByteArray("\"a=x y\"");
    QTest::newRow("tab") << QList<QByteArray>{"a=\tx"} << QByteArray("\"a=\tx\"");
    // Inner quotes are doubled and the whole line is then wrapped: q="z" becomes "q=""z""".
    QTest::newRow("quote doubled") << QList<QByteArray>{"q=\"z\""} << QByteArray("\"q=\"\"z\"\"\"");
    // An ampersand inside a line is quoted, since a bare one would read as the separator between
    // two lines.
    QTest::newRow("ampersand") << QList<QByteArray>{"a=&", "b"} << QByteArray("\"a=&\"&b");
    // Where char is signed, these bytes are negative, so a plain "not above blank" comparison
    // would wrongly quote them.
    QTest::newRow("8-bit bytes stay bare") << QList<QByteArray>{"a=\xcc\xee"} << QByteArray("a=\xcc\xee");
}

void TestRequest::paramLinesJoined()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, joined);
    QCOMPARE(RequestEnvelope::joinParams(lines), joined);
}

void TestRequest::answerClasses_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("kind");
    // An empty key goes with answers that carry a result and no message to show. The kind is Plain
    // unless a row says otherwise.
    auto row = [&](const char *name, const QByteArray &a, const char *key, const QByteArray &payload,
                   int kind = AnswerClass::Plain) {
        QTest::newRow(name) << a << QString::fromLatin1(key) << payload << kind;
    };
    row("wrong password", "WRONG_PASSWORD", "WrongPassword", "WRONG_PASSWORD");
    row("access denied", "ACCESS_DENIED", "AccessDenied", "ACCESS_DENIED");
    row("tables reset", "TABLES_RESET", "TablesReset", "TABLES_RESET");
    row("shop locked", "SHOP_IS_LOCK", "ShopIsLock", "SHOP_IS_LOCK");
    row("ip blocked", "IP_BLOCKED", "IPBlocked", "IP_BLOCKED");
    row("security limit", "SECURITY_LIMIT", "SecurityLimit", "SECURITY_LIMIT");
    // The payload begins directly after the keyword here, with no separator to drop, and is passed
    // on as raw UTF-8 bytes.
    row("set held by another", "TABLES_BUSY\xd0\x98\xd1\x80\xd0\xb0", "TablesBusyFull", "\xd0\x98\xd1\x80\xd0\xb0");
    // Just one separator character is removed after the keyword, so the colons inside the times
    // survive.
    row("backup time", "BACKUP_TIME:02:00-03:00", "BackupTime", "02:00-03:00");
    row("backup soon", "BACKUP_SOON 5", "BackupSoon", "5");
    row("sql error", "SQL_ERROR:no such table", "SqlError", "no such table");
    row("php error", "PHP_ERROR\x01line 7", "PHPError", "line 7");
    row("query execute", "QUERY_EXECUTE", "", "QUERY_EXECUTE");
    // With nothing after it, this keyword yields an empty payload, unlike QUERY_EXECUTE above,
    // which is passed on as its own payload.
    row("return value alone", "RETURN_VALUE", "", "");
    row("return value", "RETURN_VALUE:42", "", "42");
    // The literal is split in two because a hexadecimal escape takes in as many hex digits as
    // follow, so the letters abc would become part of it.
    row("any separator",
        "RETURN_VALUE\x7f"
        "abc",
        "", "abc");
    row("zip file", QByteArray("ZIP_FILEPK\x03\x04", 12), "", QByteArray("PK\x03\x04", 4), AnswerClass::ZipFile);
    // ZIP_RESULT is followed by a 32-character name and then the archive. The name goes to
    // resultName and the payload starts at PK.
    row("zip result", "ZIP_RESULT0123456789abcdef0123456789abcdefPKxx", "", "PKxx", AnswerClass::ZipResult);
    row("empty", "", "NoAnswer", "");
    row("two letters", "xx", "UnknowAnswer", "xx");
    // Keywords that take no payload must match the entire answer, so even a trailing line break
    // makes it unknown. The untouched answer is then kept as the payload.
    row("keyword with a tail", "WRONG_PASSWORD\n", "UnknowAnswer", "WRONG_PASSWORD\n");
    row("error page", "<html>Internal error</html>", "UnknowAnswer", "<html>Internal error</html>");
    row("lower case", "return_value:1", "UnknowAnswer", "return_value:1");
}

void TestRequest::answerClasses()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, key);
    QFETCH(QByteArray, payload);
    QFETCH(int, kind);
    const AnswerClass c = AnswerClassifier::classify(answer);
    QCOMPARE(c.messageKey, key);
    QCOMPARE(c.payload, payload);
    QCOMPARE(int(c.kind), kind);
    // resultName is compared for this kind only, since the other rows carry no expected name.
    if (kind == AnswerClass::ZipResult)
        QCOMPARE(c.resultName, QByteArray("0123456789abcdef0123456789abcdef"));
}

void TestRequest::wireNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("half") << 1.5 << "1.5";
    // At most four decimals are written, rounded and without trailing zeros: 0.12349 becomes
    // 0.1235, while 1.5 stays 1.5.
    QTest::newRow("rounded up") << 0.12349 << "0.1235";
    QTest::newRow("below the last decimal") << 0.00004 << "0";
    // Rounding gives a negative zero here, and the minus sign must not reach the text.
    QTest::newRow("negative below") << -0.00004 << "0";
    QTest::newRow("negative") << -3.14159 << "-3.1416";
    QTest::newRow("thousands") << 1234.5 << "1234.5";
    // Scaled by 10000 for four decimals this would be 2e19, beyond the signed 64-bit limit of
    // about 9.2e18. It must also come out without an exponent.
    QTest::newRow("beyond a fixed-point amount") << 2e15 << "2000000000000000";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestRequest::wireNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(WireValues::number(value), text);
    QCOMPARE(WireValues::fieldText(QVariant(value)), text);
}

void TestRequest::wireDatesAndTexts()
{
    const QDate d(2024, 3, 5);
    // A date-time at exactly midnight is written as a date alone. One second later, as checked
    // below, the full form with the time appears.
    QCOMPARE(WireValues::fieldText(QDateTime(d, QTime(0, 0))), QStringLiteral("2024-03-05"));
    QCOMPARE(WireValues::fieldText(QDateTime(d, QTime(13, 5))), QStringLiteral("2024-03-05 13:05:00"));
    QCOMPARE(WireValues::fieldText(QDateTime(d, QTime(0, 0, 1))), QStringLiteral("2024-03-05 00:00:01"));
    QCOMPARE(WireValues::fieldText(d), QStringLiteral("2024-03-05"));
    QCOMPARE(WireValues::fieldText(QTime(23, 59, 58)), QStringLiteral("23:59:58"));
    QCOMPARE(WireValues::fieldText(42), QStringLiteral("42"));
    // The explicit length of 13 carries the text past its zero character. The form feed, the zero
    // and 0x1F are dropped, while tab, line feed and carriage return are kept.
    QCOMPARE(WireValues::fieldText(QString::fromUtf8("a\fb\0c\td\ne\rf\x1f!", 13)), QStringLiteral("abc\td\ne\rf!"));
}

void TestRequest::archiveLeavingFolderRefused_data()
{
    QTest::addColumn<QString>("bad");
    QTest::newRow("parent") << "../evil.txt";
    // Goes down one folder and up two, so it ends outside the target although it does not start
    // with the parent folder.
    QTest::newRow("deeper parent") << "sub/../../evil.txt";
    QTest::newRow("absolute") << "/tmp/evil.txt";
    // Backslashes count as separators on every platform, even where the file system would accept
    // them as ordinary characters in a name.
    QTest::newRow("backslashes") << "..\\evil.txt";
    QTest::newRow("drive letter") << "C:evil.txt";
}

void TestRequest::archiveLeavingFolderRefused()
{
    QFETCH(QString, bad);
    QTemporaryDir dir;
    QByteArray archive;
    // Packing accepts the bad name, as the check belongs to extraction. The good entry comes
    // first, so checking names while writing would leave ok.txt behind.
    QVERIFY(ZipArchive::pack({{QStringLiteral("ok.txt"), "fine"}, {bad, "evil"}}, &archive));
    // The target lies one level below the temporary folder, so an entry that climbs out by one
    // level would land where the last check looks for it.
    const QString target = dir.filePath(QStringLiteral("target"));
    QString error;
    QVERIFY(!ZipArchive::extractTo(archive, target, &error));
    QVERIFY(error.contains(QStringLiteral("outside")));
    // Refused as a whole: not even the harmless entry was written.
    QVERIFY(!QFile::exists(target + QStringLiteral("/ok.txt")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("evil.txt"))));
}

void TestRequest::archiveExtractsAndReplaces()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a/b"))));
    QFile old(dir.filePath(QStringLiteral("a/b/c.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new contents, so writing over the file without truncating it would leave a
    // visible tail.
    old.write("old contents");
    old.close();
    QByteArray archive;
    QVERIFY(ZipArchive::pack({{QStringLiteral("a/b/c.txt"), "new"}, {QStringLiteral("x/y/z.bin"), QByteArray(3, '\0')}},
                             &archive));
    QVERIFY(ZipArchive::extractTo(archive, dir.path()));
    QFile c(dir.filePath(QStringLiteral("a/b/c.txt")));
    QVERIFY(c.open(QIODevice::ReadOnly));
    QCOMPARE(c.readAll(), QByteArray("new"));
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("x/y/z.bin"))).size(), 3);
    QString error;
    // Starts with a valid signature but holds no readable archive, so the failure has to come from
    // parsing and must still set an error text.
    QVERIFY(!ZipArchive::extractTo("PK\x03\x04 broken", dir.path(), &error));
    QVERIFY(!error.isEmpty());
}

void TestRequest::archiveUnpacksWithinItsLimit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("ok");
    for (const char *how : {"unpack", "readEntry", "extractTo"}) {
        // Two entries of 600 bytes; one entry alone is read by readEntry.
        const qint64 needed = qstrcmp(how, "readEntry") == 0 ? 600 : 1200;
        QTest::addRow("%s, just fits", how) << how << needed << true;
        // The subtraction binds tighter than the stream operator, so the limit column receives
        // 1199 or 599.
        QTest::addRow("%s, a byte short", how) << how << needed - 1 << false;
    }
}

void TestRequest::archiveUnpacksWithinItsLimit()
{
    QFETCH(QString, how);
    QFETCH(qint64, limit);
    QFETCH(bool, ok);
    QByteArray archive;
    QVERIFY(ZipArchive::pack(
        {{QStringLiteral("a.txt"), QByteArray(600, 'a')}, {QStringLiteral("b/c.txt"), QByteArray(600, 'c')}},
        &archive));
    QTemporaryDir dir;
    // The limit object also carries a result: exceeded tells a refusal for size apart from other
    // failures.
    UnpackLimit bound{limit};
    QString error;
    bool done = false;
    QList<ZipEntry> entries;
    QByteArray data;
    if (how == QLatin1String("unpack"))
        done = ZipArchive::unpack(archive, &entries, &error, &bound);
    else if (how == QLatin1String("readEntry"))
        done = ZipArchive::readEntry(archive, QStringLiteral("b/c.txt"), &data, &error, &bound);
    else
        done = ZipArchive::extractTo(archive, dir.path(), &error, &bound);
    QCOMPARE(done, ok);
    QCOMPARE(bound.exceeded, !ok);
    if (ok) {
        if (how == QLatin1String("unpack"))
            QCOMPARE(entries.size(), 2);
        else if (how == QLatin1String("readEntry"))
            QCOMPARE(data, QByteArray(600, 'c'));
        else
            QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("b/c.txt"))).size(), 600);
    } else {
        // The message must state the limit that was in force.
        QVERIFY(error.contains(QString::number(limit)));
        // Refused before anything was written or kept.
        QVERIFY(entries.isEmpty() && data.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }
}

void TestRequest::archiveThatUnderstatesItsSizes()
{
    // Both headers of the entry claim 10 bytes; it holds 5000.
    QByteArray archive;
    QVERIFY(ZipArchive::pack({{QStringLiteral("a.txt"), QByteArray(5000, 'a')}}, &archive));
    // A zip records the sizes twice, in the local header before the data and in the central
    // directory at the end, so both are altered to agree with each other.
    for (const QByteArray &signature : {QByteArray("PK\x03\x04"), QByteArray("PK\x01\x02")}) {
        const qsizetype at = archive.indexOf(signature);
        QVERIFY(at >= 0);
        // The unpacked size sits 22 bytes into the local header and 24 bytes into the central one.
        // It is a four-byte little-endian number, so 10 followed by three zeros reads as 10.
        const qsizetype field = at + (signature == "PK\x03\x04" ? 22 : 24);
        archive[field] = 10;
        archive[field + 1] = archive[field + 2] = archive[field + 3] = 0;
    }
    // Lies between the claimed 10 and the real 5000 bytes, so a check of the headers alone would
    // let the entry through.
    UnpackLimit bound{1000};
    QByteArray data;
    QString error;
    QVERIFY(!ZipArchive::readEntry(archive, QStringLiteral("a.txt"), &data, &error, &bound));
    // The bytes past the limit end the reading, whatever the headers said.
    QVERIFY(bound.exceeded);
    QVERIFY(error.contains(QStringLiteral("1000")));
    QVERIFY(data.isEmpty());
}

void TestRequest::logKeepsLastSeventyLines()
{
    RequestLog log;
    int changes = 0;
    // Set before the first append so that each notification is counted.
    log.changed = [&] { ++changes; };
    log.append(QStringLiteral("[10:00:00] Request => Command: [GET_TABLES]"));
    QStringList answer;
    for (int i = 1; i <= 100; ++i)
        answer << QStringLiteral("<ROW id=\"%1\"/>").arg(i);
    log.append(QStringLiteral("[10:00:01] Answer => ") + answer.join(QStringLiteral("\r\n")));
    QCOMPARE(log.lines().size(), RequestLog::MaxLines);
    // The two appends bring 1 + 100 = 101 lines, as the answer is split at its line breaks.
    // Keeping the last 70 drops the request line and rows 1 to 30.
    QCOMPARE(log.lines().first(), QStringLiteral("<ROW id=\"31\"/>"));
    QCOMPARE(log.lines().last(), QStringLiteral("<ROW id=\"100\"/>"));
    log.clear();
    QVERIFY(log.lines().isEmpty());
    // Two appends and one clear give three notifications: one per call, however many lines were
    // added or dropped.
    QCOMPARE(changes, 3);
}

void TestRequest::logTimeWithoutTimeZone()
{
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    const QString stamp = RequestEngine::stamp();
    QVERIFY2(stamp.startsWith(QLatin1Char('[')) && stamp.endsWith(QLatin1Char(']')), qPrintable(stamp));
    // An empty abbreviation would make the second condition meaningless, so it is ruled out first.
    // In a QDateTime format an unquoted t prints the time zone, which must not slip into the
    // stamp.
    QVERIFY2(!zone.isEmpty() && !stamp.contains(zone), qPrintable(stamp + QStringLiteral(" / ") + zone));
    // Hours, minutes and seconds of the current time.
    QVERIFY2(stamp.count(QLatin1Char(':')) == 2, qPrintable(stamp));
}

void TestRequest::logKeepsTheBeginningOfALongEntry()
{
    RequestLog log;
    const QString big = QStringLiteral("[10:00:01] Answer => ") + QString(20 * 1024 * 1024, QLatin1Char('x'));
    log.append(big);
    QCOMPARE(log.lines().size(), 1);
    // The 64 spare characters leave room for the note at the end. Here the full length is 21 +
    // 20971520 = 20971541, and the note takes 26 characters.
    QVERIFY(log.text().size() < RequestLog::MaxEntryChars + 64);
    QVERIFY(log.text().startsWith(QStringLiteral("[10:00:01] Answer => xxx")));
    QVERIFY(log.text().endsWith(QStringLiteral(" ... [%1 characters]").arg(big.size())));
    // An entry of exactly the maximum length is stored unchanged, so the limit is inclusive.
    const QString fits(RequestLog::MaxEntryChars, QLatin1Char('y'));
    log.append(fits);
    QCOMPARE(log.lines().last(), fits);
}

void TestRequest::codePageNeverSubstitutes()
{
    TextCodec cp(QByteArrayLiteral("windows-1251"));
    QVERIFY(cp.isValid());
    QByteArray bytes;
    QVERIFY(cp.encode(QStringLiteral("Цена €"), &bytes));
    QCOMPARE(bytes, QByteArray("\xd6\xe5\xed\xe0 \x88"));
    QCOMPARE(cp.decode(bytes), QStringLiteral("Цена €"));
    QString bad;
    // Encoding fails on a character the code page lacks, rather than writing a question mark, and
    // reports that character.
    QVERIFY(!cp.encode(QStringLiteral("Цена 中 x"), &bytes, &bad));
    QCOMPARE(bad, QStringLiteral("中"));
    // This character is a surrogate pair in UTF-16, and both halves must be reported together, not
    // a lone half.
    QVERIFY(!cp.encode(QStringLiteral("a😀"), &bytes, &bad));
    QCOMPARE(bad, QStringLiteral("😀"));
    // 0x98 is the one byte windows-1251 leaves undefined.
    QCOMPARE(cp.decode("a\x98z"), QStringLiteral("a\uFFFDz"));
    QVERIFY(!TextCodec(QByteArrayLiteral("no-such-code-page")).isValid());
}

void TestRequest::textInPiecesDecodesAsAWhole_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("windows-1251, an undefined byte")
        << QByteArray("windows-1251") << QByteArray("\xd6\xe5\xed\xe0 \x98 \x88") << u"Цена \uFFFD €"_qs;
    QTest::newRow("UTF-8, characters of two to four bytes")
        << QByteArray("UTF-8") << QStringLiteral("чай € 😀 x").toUtf8() << QStringLiteral("чай € 😀 x");
    QTest::newRow("UTF-8, a broken byte inside")
        << QByteArray("UTF-8") << QByteArray("a\xd0z\xe2\x82") << u"a\uFFFDz\uFFFD\uFFFD"_qs;
}

void TestRequest::textInPiecesDecodesAsAWhole()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(TextCodec(codePage).decode(bytes), text);
    // Cut in two at every place, and byte by byte: a character split between pieces comes out whole.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        // A decoder carries unfinished bytes from one call to the next, so each cut needs a new
        // one.
        TextDecoder decoder(codePage);
        QString out;
        decoder.decode(QByteArrayView(bytes).first(cut), &out);
        // The final true marks the end of the text. Bytes still held back then have no
        // continuation to wait for and come out as replacement characters.
        decoder.decode(QByteArrayView(bytes).sliced(cut), &out, true);
        QCOMPARE(out, text);
    }
    TextDecoder decoder(codePage);
    QString out;
    for (char c : bytes)
        decoder.decode(QByteArrayView(&c, 1), &out);
    // An empty last piece is enough to flush what is still pending.
    decoder.decode(QByteArrayView(), &out, true);
    QCOMPARE(out, text);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
