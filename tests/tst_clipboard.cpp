/*
 * Exercises the program's clipboard object against the real clipboard that Qt gives, reading back
 * both the text and the locale number stored beside it. Writes between Open and Close are held
 * back until the outermost Close, so a test looks at two places: AsText for the pending text and
 * QClipboard for what other programs would see. The tests share one clipboard, so those that
 * depend on its earlier state first put a foreign text there.
 */
#include "content/markup/EditorClipboard.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ClipboardText.h"
#include "shell/TRusClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

class TestClipboard : public QObject
{
    Q_OBJECT
private slots:
    void textWrittenAfterClearingCarriesTheLocale();
    void nestedOpensWriteAtTheOutermostClose();
    void eightBitTextIsDecodedWithTheCodePage();
    void widgetsCopyThroughTheProgramsClipboard();
};

// Clear, open, write, close: the text and the locale entry 1049 are both on the clipboard.
void TestClipboard::textWrittenAfterClearingCarriesTheLocale()
{
    QApplication::clipboard()->setText(QStringLiteral("someone else's"));
    // Text put there by plain QClipboard brings no locale entry, which reads as 0.
    QCOMPARE(TRusClipboard::ClipboardLocale(), 0u);
    TRusClipboard clipboard;
    clipboard.Clear();
    QVERIFY(QApplication::clipboard()->text().isEmpty());
    clipboard.Open();
    clipboard.SetText(QStringLiteral("Привет, мир"));
    clipboard.Close();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Привет, мир"));
    QCOMPARE(TRusClipboard::ClipboardLocale(), TRusClipboard::RussianLocale);
    // 1049 is 0x0419, kept as four bytes with the lowest first: 19 04 00 00.
    QCOMPARE(QApplication::clipboard()->mimeData()->data(QString::fromLatin1(TRusClipboard::LocaleFormat)),
             QByteArray("\x19\x04\x00\x00", 4));
    QCOMPARE(clipboard.locale(), 1049u);
    // The editor's paste as text reads the clipboard, whoever wrote it.
    QCOMPARE(ClipboardPlainText(), QStringLiteral("Привет, мир"));
}

void TestClipboard::nestedOpensWriteAtTheOutermostClose()
{
    QApplication::clipboard()->setText(QStringLiteral("before"));
    TRusClipboard clipboard;
    clipboard.Open();
    clipboard.Open();
    clipboard.Clear();
    clipboard.SetText(QStringLiteral("inner"));
    clipboard.Close();
    // The first Close only brings the depth from 2 to 1, so neither the Clear nor the new text has
    // reached the clipboard yet.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(clipboard.AsText(), QStringLiteral("inner"));
    clipboard.Close();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("inner"));
    QCOMPARE(TRusClipboard::ClipboardLocale(), 1049u);
    // A close without an open changes nothing.
    clipboard.Close();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("inner"));
}

void TestClipboard::eightBitTextIsDecodedWithTheCodePage()
{
    QByteArray bytes;
    QVERIFY(TextCodec("windows-1251").encode(QStringLiteral("Цена «чай»"), &bytes));
    TRusClipboard clipboard;
    // No Open surrounds this call, so the text is written at once.
    clipboard.SetText8(bytes, "windows-1251");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Цена «чай»"));
    QVERIFY(TextCodec("koi8-r").encode(QStringLiteral("Цена"), &bytes));
    clipboard.SetText8(bytes, "koi8-r");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Цена"));
    QCOMPARE(TRusClipboard::ClipboardLocale(), 1049u);
}

// What a grid copies goes through the program's clipboard object, installed at start.
void TestClipboard::widgetsCopyThroughTheProgramsClipboard()
{
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QCOMPARE(TRusClipboard::ClipboardLocale(), 0u);
    SetClipboardText(QStringLiteral("a\tb\nc\td"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a\tb\nc\td"));
    // The locale is the proof of the route: text set directly through QClipboard would leave 0
    // here.
    QCOMPARE(TRusClipboard::ClipboardLocale(), 1049u);
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
