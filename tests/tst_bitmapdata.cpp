// The effects engine's column profiles, their file, StretchIntArray and the data hidden in picture bytes.
#include "BitmapSamples.h"

#include "content/bitmap/TGraphicsManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <climits>

using S = BitmapSamples;

namespace {

// Makes DataCapacity public through a using declaration so that a test can call it. It is called
// by class name, without an object.
class OpenManager : public TGraphicsManager
{
public:
    using TGraphicsManager::DataCapacity;
};

QList<int> listOf(const TIntArray &values)
{
    return QList<int>(values.begin(), values.end());
}

// Writes the value lowest byte first on any machine, which lets the tests spell out a profile file
// byte by byte.
QByteArray int32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

// The start of a profile file: the text's length of 24, the text without a closing zero, and a
// number that has to be 0. That makes 32 bytes before the first channel.
QByteArray signatureBlock()
{
    return int32(24) + QByteArray("graphicsmanager_version_") + int32(0);
}

// Bit i of the data, bit i mod 8 of byte i div 8.
int bitOf(const QByteArray &data, int i)
{
    return (quint8(data[i / 8]) >> (i % 8)) & 1;
}

} // namespace

class TestBitmapData : public QObject
{
    Q_OBJECT
private slots:
    void columnProfiles();
    void matchingAProfile();
    void stretchIntArray_data();
    void stretchIntArray();
    void profileFileBytes();
    void profileFileRefusals_data();
    void profileFileRefusals();
    void hiddenDataSpreadsOverThePicture();
    void hiddenDataRoundTrip_data();
    void hiddenDataRoundTrip();
    void hiddenDataStepAndOffset();
    void hiddenDataRefusals();
};

// A profile holds one number per column, built from each pixel's value as a percentage of 255. The
// last argument of GetBlueInfo chooses between the column's average (false) and its sum (true):
// 100 and 0 give 50 or 100.
void TestBitmapData::columnProfiles()
{
    TGraphicsManager g;
    QImage p = S::ChannelPicture(2, 2, ChannelBlue, {255, 0, 0, 0}, 0);
    TBmpInfo info;
    QVERIFY(g.GetBlueInfo(p, info, false));
    QCOMPARE(listOf(info[ChannelBlue]), QList<int>({50, 0}));
    QVERIFY(info[ChannelGreen].empty() && info[ChannelRed].empty() && info[ChannelAlpha].empty());
    QVERIFY(g.GetBlueInfo(p, info, true));
    QCOMPARE(listOf(info[ChannelBlue]), QList<int>({100, 0}));
    // 128 x 100 div 255 = 50 per pixel.
    QImage q = S::Filled(3, 4, {128, 0, 255, 1});
    // Each percentage is cut to a whole number before adding up, so four rows of 128 give 4 x 50 =
    // 200 rather than 201.
    QVERIFY(g.GetBmpInfo(q, info, true, ChannelMask(true, false, true, false)));
    QCOMPARE(listOf(info[ChannelBlue]), QList<int>({200, 200, 200}));
    QCOMPARE(listOf(info[ChannelRed]), QList<int>({400, 400, 400}));
    QVERIFY(info[ChannelGreen].empty());

    // info still holds the blue and red of the call before. A refused call must empty it, so that
    // old values can't be taken for a result.
    QVERIFY(!g.GetBmpInfo(p, info, false, {0, 0, 0, 0}));
    QVERIFY(info[ChannelBlue].empty());
    QImage empty;
    QVERIFY(!g.GetRedInfo(empty, info, false));
    QVERIFY(!g.GetChannelInfo(p, info, false, 4));
}

// Setting a profile shifts each column by the difference between the wanted and the present
// average, turned from percent back to byte values. A picture given its own profile has a
// difference of 0 everywhere and must not change.
void TestBitmapData::matchingAProfile()
{
    TGraphicsManager g;
    const QImage original = S::ChannelPicture(3, 2, ChannelRed, {0, 100, 250, 40, 120, 240});
    QImage p = original.copy();
    TBmpInfo own;
    QVERIFY(g.GetRedInfo(p, own, false));
    QVERIFY(g.SetRedInfo(p, own, false));
    QCOMPARE(S::Bytes(p), S::Bytes(original));

    // Ten points above: 25 more per pixel, clamped at 255, or wrapping round.
    TBmpInfo higher = own;
    for (qint32 &value : higher[ChannelRed])
        value += 10;
    // Ten points are 10 x 255 / 100 = 25.5, cut to 25. With the last argument false, 250 + 25
    // stops at 255; with true it wraps round to 275 - 256 = 19.
    QVERIFY(g.SetRedInfo(p, higher, false));
    QCOMPARE(S::Channel(p, ChannelRed), QList<int>({25, 125, 255, 65, 145, 255}));
    // The profile passed in must come back unchanged, since callers may use it for more than one
    // picture.
    QCOMPARE(listOf(higher[ChannelRed]),
             QList<int>({own[ChannelRed][0] + 10, own[ChannelRed][1] + 10, own[ChannelRed][2] + 10}));
    p = original.copy();
    QVERIFY(g.SetRedInfo(p, higher, true));
    QCOMPARE(S::Channel(p, ChannelRed), QList<int>({25, 125, 19, 65, 145, 9}));

    // A profile of another width is stretched to the picture's: one value for every column.
    p = original.copy();
    TBmpInfo flat;
    flat[ChannelRed] = {0};
    // Column 0 shows the steps: 0 and 40 are 0 and 15 percent, their average is 7, and -7 x 2.55
    // is cut to -17. So 0 stays at 0 and 40 becomes 23.
    QVERIFY(g.SetRedInfo(p, flat, false));
    // Column averages 7, 43, 96 percent: shifts of -17, -109, -244 (truncated toward zero).
    QCOMPARE(S::Channel(p, ChannelRed), QList<int>({0, 0, 6, 23, 11, 0}));
    QVERIFY(!g.SetBmpInfo(p, flat, {0, 0, 0, 0}, {0, 0, 0, 0}));
    // Values far out of range are clamped, not overflowed.
    flat[ChannelRed] = {INT_MAX};
    // The difference multiplied by 255 is far beyond an int, yet every pixel has to end at 255.
    QVERIFY(g.SetRedInfo(p, flat, false));
    QCOMPARE(S::Channel(p, ChannelRed), QList<int>(6, 255));
}

void TestBitmapData::stretchIntArray_data()
{
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("result");
    // When stretching, a whole-number step is added repeatedly: 10 / 3 becomes 3, so the last
    // value is 9 and the 10 is not reached.
    QTest::newRow("two to four") << QList<int>{0, 10} << 4 << QList<int>{0, 3, 6, 9};
    QTest::newRow("three to five") << QList<int>{0, 9, 18} << 5 << QList<int>{0, 9, 9, 18, 18};
    QTest::newRow("three to eight") << QList<int>{0, 10, 0} << 8 << QList<int>{0, 3, 6, 9, 10, 7, 4, 1};
    // The step is 5 / 2 = 2.5 and rounds to the even 2, upwards as well as downwards: 0, 2, 4 and
    // then 5, 3, 1.
    QTest::newRow("halves to even") << QList<int>{0, 5, 0} << 6 << QList<int>{0, 2, 4, 5, 3, 1};
    QTest::newRow("six to three") << QList<int>{1, 2, 3, 4, 5, 6} << 3 << QList<int>{1, 3, 5};
    // When shrinking, each result is the mean of 7 div 3 = 2 neighbouring values, cut to a whole
    // number. The seventh value is left over and counts nowhere, so the result equals that of six
    // values.
    QTest::newRow("seven to three") << QList<int>{1, 2, 3, 4, 5, 6, 7} << 3 << QList<int>{1, 3, 5};
    // The mean of -3.5 is cut toward zero, not down to -4.
    QTest::newRow("negative means") << QList<int>{-3, -4} << 1 << QList<int>{-3};
    QTest::newRow("empty") << QList<int>{} << 3 << QList<int>{0, 0, 0};
    QTest::newRow("one value") << QList<int>{7} << 3 << QList<int>{7, 7, 7};
    QTest::newRow("same length") << QList<int>{4, 1, 8} << 3 << QList<int>{4, 1, 8};
    QTest::newRow("length 0 keeps Dest") << QList<int>{1, 2} << 0 << QList<int>{5, 5};
    QTest::newRow("negative length keeps Dest") << QList<int>{1, 2} << -2 << QList<int>{5, 5};
    // The distance between the two ends is 2^32 - 1, too large for an int. A third of it,
    // 1431655765, is the step. The row after this one does the same for sums, where two values
    // already overflow.
    QTest::newRow("full range") << QList<int>{INT_MIN, INT_MAX} << 4
                                << QList<int>{INT_MIN, -715827883, 715827882, INT_MAX};
    QTest::newRow("large means") << QList<int>{INT_MAX, INT_MAX} << 1 << QList<int>{INT_MAX};
}

void TestBitmapData::stretchIntArray()
{
    QFETCH(QList<int>, source);
    QFETCH(int, length);
    QFETCH(QList<int>, result);
    // The two fives are the content that the rows with a length of 0 or less expect to find again.
    TIntArray dest = {5, 5};
    StretchIntArray(TIntArray(source.begin(), source.end()), dest, length);
    QCOMPARE(listOf(dest), result);
    TIntArray same(source.begin(), source.end());
    // Source and dest are the same array here, so the result must not depend on source values that
    // have already been overwritten. For lengths of 0 or less the array keeps the source's values
    // instead of the fives, so those rows are not compared.
    StretchIntArray(same, same, length);
    if (length > 0)
        QCOMPARE(listOf(same), result);
}

void TestBitmapData::profileFileBytes()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("profile.bin"));
    TGraphicsManager g;
    TBmpInfo info;
    info[ChannelBlue] = {1, -2};
    info[ChannelGreen] = {99}; // not selected, not written
    info[ChannelRed] = {300};
    QVERIFY(g.SaveBmpInfo(info, name, ChannelMask(true, false, true, false)));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // After the signature come four channels in the order blue, green, red, alpha. Each starts
    // with a byte of 1 or 0, and only a 1 is followed by a count and that many 32-bit values.
    // Green has values but is not selected, so a 0 is all that is written.
    const QByteArray expected = signatureBlock() + QByteArray(1, '\1') + int32(2) + int32(1) + int32(-2) +
                                QByteArray(1, '\0') + QByteArray(1, '\1') + int32(1) + int32(300) + QByteArray(1, '\0');
    QCOMPARE(file.readAll(), expected);

    TBmpInfo read;
    // Starting from nines shows that loading sets all four entries, including those of channels
    // absent from the file.
    TChannelMask channels{9, 9, 9, 9};
    QVERIFY(g.LoadBmpInfo(name, read, channels));
    QCOMPARE(QList<int>({channels[0], channels[1], channels[2], channels[3]}), QList<int>({1, 0, 1, 0}));
    QCOMPARE(listOf(read[ChannelBlue]), QList<int>({1, -2}));
    QCOMPARE(listOf(read[ChannelRed]), QList<int>({300}));
    QVERIFY(read[ChannelGreen].empty() && read[ChannelAlpha].empty());

    // A selected channel without values is written as an empty array.
    QVERIFY(g.SaveBmpInfo(TBmpInfo(), name, ChannelMask(false, false, false, true)));
    QVERIFY(g.LoadBmpInfo(name, read, channels));
    QCOMPARE(channels[ChannelAlpha], quint8(1));
    QVERIFY(read[ChannelAlpha].empty());
    QVERIFY(!g.SaveBmpInfo(info, dir.filePath(QStringLiteral("missing/folder/profile.bin")), channels));
}

void TestBitmapData::profileFileRefusals_data()
{
    QTest::addColumn<QByteArray>("content");
    // A well-formed set of channels: blue with the values 5 and 6, then three zeros for the
    // others. Put behind a changed signature, it leaves the signature as the only ground for
    // refusal.
    const QByteArray channels = QByteArray(1, '\1') + int32(2) + int32(5) + int32(6) + QByteArray(3, '\0');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("signature only part") << signatureBlock().left(20);
    QTest::newRow("no channel bytes") << signatureBlock();
    // The length fits its text, which lacks the last underscore, but it is not the expected 24.
    QTest::newRow("length 23") << int32(23) + QByteArray("graphicsmanager_version") + int32(0) + channels;
    QTest::newRow("other case") << int32(24) + QByteArray("GraphicsManager_version_") + int32(0) + channels;
    QTest::newRow("version 1") << int32(24) + QByteArray("graphicsmanager_version_") + int32(1) + channels;
    QTest::newRow("count past the end") << signatureBlock() + QByteArray(1, '\1') + int32(1000) + int32(5);
    QTest::newRow("negative count") << signatureBlock() + QByteArray(1, '\1') + int32(-1) + QByteArray(3, '\0');
    // Four bytes for each of these values come to more than an int can hold, so the count has to
    // be compared with what is left in the file without multiplying in 32 bits.
    QTest::newRow("huge count") << signatureBlock() + QByteArray(1, '\1') + int32(INT_MAX) + QByteArray(64, '\0');
    // Two values need 8 bytes and only 6 follow, so the second value is cut in half.
    QTest::newRow("values cut") << signatureBlock() + QByteArray(1, '\1') + int32(2) + int32(5) + QByteArray(2, 'x');
    QTest::newRow("last channel missing") << signatureBlock() + channels.left(channels.size() - 1);
}

void TestBitmapData::profileFileRefusals()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("profile.bin"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out what is still buffered; otherwise the load could find a shorter file than
    // intended.
    file.close();
    TGraphicsManager g;
    TBmpInfo info;
    // Both results are given content first, so the checks show that a failed load empties the
    // profile and clears the selection.
    info[ChannelBlue] = {1};
    TChannelMask channels{1, 1, 1, 1};
    QVERIFY(!g.LoadBmpInfo(name, info, channels));
    QVERIFY(info[ChannelBlue].empty());
    QCOMPARE(QList<int>({channels[0], channels[1], channels[2], channels[3]}), QList<int>({0, 0, 0, 0}));
    QVERIFY(!g.LoadBmpInfo(dir.filePath(QStringLiteral("none.bin")), info, channels));
}

void TestBitmapData::hiddenDataSpreadsOverThePicture()
{
    TGraphicsManager g;
    // Rows of 12 bytes need no filler, so the bytes of the picture can be numbered straight
    // through from 0 to 23.
    QImage p(4, 2, QImage::Format_RGB888); // 24 picture bytes
    for (int y = 0; y < 2; ++y) {
        for (int i = 0; i < 12; ++i)
            p.scanLine(y)[i] = quint8(0xA0 + y * 12 + i);
    }
    const QByteArray data("\x5A\xC3\x0F", 3);
    // LoadData puts data into the picture and SaveData gets it out again. Three bytes are 24 bits,
    // one for each picture byte, so the data fits exactly. Only the lowest bit of a byte changes;
    // the upper seven must stay.
    QVERIFY(g.LoadData(data, p, false, 0, 0));
    const QByteArray bytes = S::Bytes(p);
    for (int i = 0; i < 24; ++i) {
        QCOMPARE(quint8(bytes[i]) & 1, bitOf(data, i));
        QCOMPARE(quint8(bytes[i]) & 0xFE, (0xA0 + i) & 0xFE);
    }
    QCOMPARE(p.format(), QImage::Format_RGB888);

    QImage small(4, 1, QImage::Format_RGB888);
    small.fill(Qt::white);
    const QByteArray before = S::Bytes(small);
    try {
        // The picture has 12 bytes for 24 bits. The size has to be checked before the first bit is
        // written, because the picture must be unchanged after the exception.
        g.LoadData(data, small, false, 0, 0);
        QFAIL("no exception");
    } catch (const EDataSizeExceeded &error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("The data size is too large"));
    }
    QCOMPARE(S::Bytes(small), before);
}

void TestBitmapData::hiddenDataRoundTrip_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("useStep");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("offset");
    QTest::newRow("24-bit spread") << int(QImage::Format_RGB888) << QSize(13, 7) << 11 << false << 0 << 0;
    QTest::newRow("24-bit step") << int(QImage::Format_RGB888) << QSize(13, 7) << 5 << true << 6 << 17;
    QTest::newRow("32-bit spread, offset") << int(QImage::Format_ARGB32) << QSize(9, 9) << 20 << false << 0 << 100;
    // A tight fit: 96 bits from offset 3 on use 99 of the 100 picture bytes.
    QTest::newRow("16-bit") << int(QImage::Format_RGB16) << QSize(10, 5) << 12 << true << 1 << 3;
    QTest::newRow("8-bit") << int(QImage::Format_Grayscale8) << QSize(17, 3) << 6 << false << 0 << 2;
    // At one bit per pixel the picture would have only 16 bytes. As an 8-bit picture it has 128,
    // exactly enough for 16 bytes of data.
    QTest::newRow("1-bit becomes 8-bit") << int(QImage::Format_Mono) << QSize(16, 8) << 16 << false << 0 << 0;
}

void TestBitmapData::hiddenDataRoundTrip()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(int, bytes);
    QFETCH(bool, useStep);
    QFETCH(int, step);
    QFETCH(int, offset);
    TGraphicsManager g;
    QImage p = S::Random(size.width(), size.height(), 5).convertToFormat(QImage::Format(format));
    QByteArray data;
    for (int i = 0; i < bytes; ++i)
        data.append(char(i * 37 + 11));
    QVERIFY(g.LoadData(data, p, useStep, step, offset));
    // Hiding data may change the format of a 1-bit picture; the other formats must stay as they
    // were.
    if (format == QImage::Format_Mono)
        QCOMPARE(p.format(), QImage::Format_Indexed8);
    else
        QCOMPARE(int(p.format()), format);
    // The old content must be replaced, not added to. Nothing in the call tells SaveData how the
    // data was laid out except step, offset and size, so they have to match those used for hiding
    // it.
    QByteArray read("old");
    QVERIFY(g.SaveData(read, p, useStep, bytes, step, offset));
    QCOMPARE(read, data);
}

void TestBitmapData::hiddenDataStepAndOffset()
{
    TGraphicsManager g;
    // Rows of 15 picture bytes stored in 16: the filler byte is not counted.
    QImage p(5, 6, QImage::Format_RGB888);
    QCOMPARE(p.bytesPerLine(), 16);
    p.fill(Qt::black);
    QList<int> places;
    QByteArray one(1, '\xFF');
    QVERIFY(g.TransferData(one, p, false, true, 7, 20, [&](quint8 &byte, const quint8 *, int index, int bit) {
        // Finds the byte's place in memory from its address. constBits is used because bits could
        // detach the picture and give it a new address.
        const qsizetype at = &byte - p.constBits();
        // Turns the place in memory, 16 bytes a row, into the place without filler, 15 a row: byte
        // 23 in memory is 1 x 15 + 7 = 22.
        places << int(at / 16 * 15 + at % 16);
        QCOMPARE(index, 0);
        QCOMPARE(bit, places.size() - 1);
    }));
    // From the start of the Offset's row (15) in steps of 7, skipping 15 below the Offset.
    QCOMPARE(places, QList<int>({22, 29, 36, 43, 50, 57, 64, 71}));

    // Step 3, Offset 5: bytes 6, 9, 12 and on.
    QImage wide(10, 1, QImage::Format_RGB888);
    wide.fill(Qt::black);
    places.clear();
    // The single row starts at 0, so the candidates are the multiples of 3. Those below 5 are
    // passed over and 6 is the first one used.
    QVERIFY(g.TransferData(one, wide, false, true, 3, 5,
                           [&](quint8 &byte, const quint8 *, int, int) { places << int(&byte - wide.constBits()); }));
    QCOMPARE(places, QList<int>({6, 9, 12, 15, 18, 21, 24, 27}));

    // Size -1 reads what the picture holds at one bit a byte: 300 div 8.
    QImage ten(10, 10, QImage::Format_RGB888);
    ten.fill(Qt::white);
    // Ten rows of 30 bytes count as 300, although 32 are stored for each row. The four bytes that
    // don't fill a whole data byte are dropped.
    QCOMPARE(OpenManager::DataCapacity(ten), qint64(37));
    QByteArray read;
    QVERIFY(g.SaveData(read, ten, false, -1, 0, 0));
    QCOMPARE(read.size(), 37);
    QCOMPARE(read, QByteArray(37, '\xFF'));

    // Unassigned handlers are skipped.
    QVERIFY(g.TransferData(one, ten, true, false, 0, 0));
}

void TestBitmapData::hiddenDataRefusals()
{
    TGraphicsManager g;
    QImage p(8, 8, QImage::Format_RGB888);
    p.fill(Qt::white);
    QByteArray empty, data("abc"), kept("kept");
    // Gives true only if the call throws this exception with exactly this text. The helper below
    // does the same for data that is too large, without looking at the text.
    auto zero = [&](auto call) {
        try {
            call();
        } catch (const EDataSizeIsZero &error) {
            return QString::fromLatin1(error.what()) == QStringLiteral("The data size is zero");
        }
        return false;
    };
    auto exceeded = [&](auto call) {
        try {
            call();
        } catch (const EDataSizeExceeded &) {
            return true;
        }
        return false;
    };
    QVERIFY(zero([&] { g.LoadData(empty, p, false, 0, 0); }));
    QVERIFY(zero([&] { g.SaveData(kept, p, false, 0, 0, 0); }));
    QImage none;
    // A size of -1 asks for all the picture can hold. For a null picture that is 0 bytes, so this
    // counts as a size of zero, while putting data into a null picture counts as too large.
    QVERIFY(zero([&] { g.SaveData(kept, none, false, -1, 0, 0); }));
    QVERIFY(exceeded([&] { g.LoadData(data, none, false, 0, 0); }));
    QVERIFY(exceeded([&] { g.SaveData(kept, p, false, INT_MAX, 0, 0); }));
    // 24 bits times this step don't fit an int, so the check must not be fooled by a product that
    // has wrapped round.
    QVERIFY(exceeded([&] { g.LoadData(data, p, true, INT_MAX, 0); }));
    // An offset of 192 is one past the last picture byte and leaves no room for a single bit.
    QVERIFY(exceeded([&] { g.LoadData(data, p, false, 0, 8 * 8 * 3); }));
    QVERIFY(exceeded([&] { g.SaveData(kept, p, true, 8, 4, 0); })); // 64 bits x 4 > 192 bytes
    QCOMPARE(kept, QByteArray("kept"));
    // A step below 1 or a negative offset gives a plain false and no exception, so a caller has to
    // look at the return value as well.
    QVERIFY(!g.LoadData(data, p, true, 0, 0));
    QVERIFY(!g.LoadData(data, p, true, -3, 0));
    QVERIFY(!g.LoadData(data, p, false, 0, -1));
    QVERIFY(!g.SaveData(kept, p, false, 3, 0, -1));
    QCOMPARE(kept, QByteArray("kept"));
    // All bytes are still 255 after the refused calls. The text abc has zero bits, so writing it
    // even once would have shown here.
    QCOMPARE(S::Bytes(p), QByteArray(192, '\xFF'));
}

QTEST_GUILESS_MAIN(TestBitmapData)
#include "tst_bitmapdata.moc"
