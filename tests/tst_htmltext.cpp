/*
 * Table-driven checks of five text functions that turn the HTML editor's addresses and markup into
 * the form the shop stores. Each test reads one row of input and expected output, calls one
 * function and compares the strings exactly, so letter case and escapes count. The rows hold no
 * shared state and need no files or network, since the addresses are plain text. Two address rules
 * recur: an escaped tag name in braces is decoded and put in upper case, while ordinary escapes
 * such as %20 stay.
 */
#include "content/markup/EditorHtmlText.h"

#include <QTest>

// What the HTML editor makes of the engine's addresses and of the document it hands back.
class TestHtmlText : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row that one adds. Renaming one of the two breaks the pair, and QFETCH then finds no data.
    void makeRelativeUrl_data();
    void makeRelativeUrl();
    void decodeTagEscapes_data();
    void decodeTagEscapes();
    void decodeLetterEscapes_data();
    void decodeLetterEscapes();
    void composeDocument_data();
    void composeDocument();
    void metaContentOnSave_data();
    void metaContentOnSave();
};

void TestHtmlText::makeRelativeUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("relative");
    // The shop folder is "/data/My Shop/"; the root of the file system plays the drive.
    QTest::newRow("store file") << "file:///data/My%20Shop/files/2024/05_17/10_30/Pic.PNG"
                                << "files/2024/05_17/10_30/Pic.PNG";
    // The folder is matched without regard to case, but what follows it keeps its own letters.
    QTest::newRow("folder in another letter case") << "FILE:///DATA/my%20shop/files/a.png"
                                                   << "files/a.png";
    // The editor's preview file counts as the page itself, so its name is dropped and just the
    // anchor remains.
    QTest::newRow("anchor in the preview file") << "file:///data/My%20Shop/TempView.html#top"
                                                << "#top";
    QTest::newRow("preview file in any case") << "file:///data/My%20Shop/tempview.HTML#x"
                                              << "#x";
    QTest::newRow("the preview file itself") << "file:///data/My%20Shop/TempView.html"
                                             << "";
    // The folder itself gives "./", which keeps it distinct from the empty result for the preview
    // file.
    QTest::newRow("the shop folder") << "file:///data/My%20Shop/"
                                     << "./";
    QTest::newRow("another folder") << "file:///home/User/Pic.png"
                                    << "/home/User/Pic.png";
    QTest::newRow("a folder beginning like the shop's") << "file:///data/My%20ShopX/a.png"
                                                        << "/data/My%20ShopX/a.png";
    // The folder is compared in its escaped form, so a raw blank doesn't match "My%20Shop".
    QTest::newRow("blank not escaped is another folder") << "file:///data/My Shop/a.png"
                                                         << "/data/My Shop/a.png";
    QTest::newRow("http address") << "http://Shop.example/Img/A.png"
                                  << "http://Shop.example/Img/A.png";
    // Addresses of other schemes come back untouched: even an escaped path tag isn't decoded here,
    // unlike in the file rows below.
    QTest::newRow("https address") << "HTTPS://shop.example/%7Bpath%7D"
                                   << "HTTPS://shop.example/%7Bpath%7D";
    QTest::newRow("mail address") << "mailto:shop@example.org"
                                  << "mailto:shop@example.org";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("path tag in the shop folder") << "file:///data/My%20Shop/%7BPATH%7D/img/a.png"
                                                 << "{PATH}/img/a.png";
    QTest::newRow("path tag in lower case") << "file:///data/My%20Shop/%7bpath%7d/a.png"
                                            << "{PATH}/a.png";
    QTest::newRow("path tag elsewhere") << "file:///srv/%7Bpath%7D/b.css"
                                        << "/srv/{PATH}/b.css";
    QTest::newRow("host of a share stays") << "file://server/share/a.png"
                                           << "file://server/share/a.png";
}

void TestHtmlText::makeRelativeUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, relative);
    // The folder is passed unescaped and with its closing slash.
    QCOMPARE(MakeRelativeURL(address, QStringLiteral("/data/My Shop/")), relative);
}

void TestHtmlText::decodeTagEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("path") << "%7bpath%7d/x.png"
                          << "{PATH}/x.png";
    QTest::newRow("upper-case escapes") << "a/%7BPath%7D/b"
                                        << "a/{PATH}/b";
    QTest::newRow("two tags") << "%7bone%7d-%7Btwo%7D"
                              << "{ONE}-{TWO}";
    // An opening escape without its partner is left as it was, neither decoded nor put in upper
    // case.
    QTest::newRow("opening without closing") << "a%7bpath"
                                             << "a%7bpath";
    // The closing escape is looked for after the opening one, so the first %7d stays and only "c"
    // becomes a tag.
    QTest::newRow("closing before the opening") << "a%7db%7bc%7d"
                                                << "a%7db{C}";
    QTest::newRow("empty tag") << "%7b%7d"
                               << "{}";
    QTest::newRow("nothing to do") << "files/a b.png"
                                   << "files/a b.png";
}

void TestHtmlText::decodeTagEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeTagEscapes(text), decoded);
}

void TestHtmlText::decodeLetterEscapes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("decoded");
    // Bytes D0 92 form one UTF-8 letter, U+0412, and are decoded together. %20 is ASCII and stays
    // escaped, so the address remains valid around the blank.
    QTest::newRow("Cyrillic") << "file:///s/files/%D0%92%D0%B8%D1%82%D1%80%D0%B8%D0%BD%D0%B0%201.png"
                              << "file:///s/files/Витрина%201.png";
    QTest::newRow("ASCII escapes stay") << "a%20b%7Bc%7D%25"
                                        << "a%20b%7Bc%7D%25";
    // D0 needs a following byte from 80 to BF; 41 is outside that range, so both escapes stay.
    QTest::newRow("broken UTF-8 stays") << "x%D0%41y"
                                        << "x%D0%41y";
    QTest::newRow("lower-case digits") << "%d0%b0"
                                       << "а";
    QTest::newRow("escape cut short") << "a%D"
                                      << "a%D";
}

void TestHtmlText::decodeLetterEscapes()
{
    QFETCH(QString, address);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeLetterEscapes(address), decoded);
}

void TestHtmlText::composeDocument_data()
{
    QTest::addColumn<bool>("pageMode");
    QTest::addColumn<bool>("bodyOnly");
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("result");
    const QString doctype = QString::fromLatin1(kHtmlDoctype);
    // Outside page mode the body comes back as it is, even though a base path is given.
    QTest::newRow("element mode keeps the base path") << false << false << "http://s/t"
                                                      << "<p><img src=\"http://s/t/a.png\"></p>";
    // The document passed in has no outer HTML element; the doctype and that element are added
    // around it, and the base path becomes {PATH}.
    QTest::newRow("whole page") << true << false << "http://s/t"
                                << doctype + "<HTML><head></head><body><p><img src=\"{PATH}/a.png\"></p></body></HTML>";
    QTest::newRow("fragment") << true << true << "http://s/t"
                              << "<p><img src=\"{PATH}/a.png\"></p>";
    // An empty base path must switch the replacement off, since an empty search text would match
    // everywhere.
    QTest::newRow("no base path") << true << true << ""
                                  << "<p><img src=\"http://s/t/a.png\"></p>";
}

void TestHtmlText::composeDocument()
{
    QFETCH(bool, pageMode);
    QFETCH(bool, bodyOnly);
    QFETCH(QString, basePath);
    QFETCH(QString, result);
    const QString body = QStringLiteral("<p><img src=\"http://s/t/a.png\"></p>");
    const QString document = QStringLiteral("<head></head><body>") + body + QStringLiteral("</body>");
    QCOMPARE(ComposeDocumentHTML(body, document, pageMode, bodyOnly, basePath), result);
    // The two blanks after PUBLIC are part of the comparison. The rows above take the doctype from
    // the constant itself, so only this line checks its wording.
    QVERIFY(QString::fromLatin1(kHtmlDoctype).startsWith(QLatin1String("<!DOCTYPE HTML PUBLIC  \"-//W3C//DTD")));
}

void TestHtmlText::metaContentOnSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("httpEquiv");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("saved");
    QTest::newRow("generator") << "Generator"
                               << ""
                               << "old"
                               << "Korvan Shop v6";
    // Just the charset value gives way to the tag; the media type before it is kept.
    QTest::newRow("content type in any case") << ""
                                              << "content-TYPE"
                                              << "text/html; charset=utf-8"
                                              << "text/html; charset={CHARSET}";
    QTest::newRow("other") << "keywords"
                           << ""
                           << "kettle"
                           << "kettle";
    QTest::newRow("refresh") << ""
                             << "refresh"
                             << "5"
                             << "5";
}

void TestHtmlText::metaContentOnSave()
{
    QFETCH(QString, name);
    QFETCH(QString, httpEquiv);
    QFETCH(QString, content);
    QFETCH(QString, saved);
    QCOMPARE(MetaContentOnSave(name, httpEquiv, content, QStringLiteral("Korvan Shop v6")), saved);
}

// This main creates no application object, so the functions tested here have to work without one.
QTEST_APPLESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
