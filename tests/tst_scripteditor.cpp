// The script editor's services that need no window: which completion list a text asks for and the lists
// built from the text and the tree, code templates, a PHP file's includes and tables, the help index's
// keyword and page rules, unpacking compiled help files, and the lexicon.
#include "platform/editor/SyntaxManager.h"
#include "platform/zip/ChmArchive.h"
#include "scripts/ScriptKinds.h"
#include "scripts/doc/ScriptsDocIndex.h"
#include "scripts/editor/ScriptCompletion.h"
#include "scripts/editor/ScriptIncludes.h"
#include "scripts/editor/SyntaxStructureTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ScriptCompletion;

// Lets the enumeration travel in a QVariant, which addColumn and QFETCH of this type need. The
// macro has to stand at global scope, so it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(ScriptCompletion::List)

namespace {

// The folder is a string literal supplied by the build and joined to "/help/" at compile time,
// which is why the macro has to expand to a literal and not to a variable.
QString fixture(const QString &name)
{
    return QStringLiteral(KSHOP_FIXTURES_DIR "/help/") + name;
}

// Lists files only, relative to the folder and sorted, so that lists can be compared whole. Empty
// subfolders do not show: an empty result means that no file was written, not that no folder was
// made.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString itemsText(const QList<ScriptIncludes::Item> &items)
{
    return ScriptIncludes::format(items);
}

} // namespace

// The test functions share no members: each builds its own input or temporary folder, so they can
// be run singly. A slot ending in _data supplies the rows for the slot of the same name, which is
// run once per row.
class TestScriptEditor : public QObject
{
    Q_OBJECT
private slots:
    void completionScan_data();
    void completionScan();
    void moduleList();
    void variableList_data();
    void variableList();
    void templatesFillThePlaceholders();
    void tableList_data();
    void tableList();
    void includesFollowCheckedOnes();
    void helpKeywordsAndPages_data();
    void helpKeywordsAndPages();
    void helpPagesStayInTheirFolder();
    void unpacksHelpFiles();
    void refusesHelpThatLeavesItsFolder();
    void lexiconRoundTrip();
    void structureTree_data();
    void structureTree();
};

void TestScriptEditor::completionScan_data()
{
    // The columns are the text up to the caret, the kind of script, the list expected, and how
    // many characters of the word are typed already: for "<p>{KORV" that is 4, the letters after
    // the brace.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("kind");
    QTest::addColumn<ScriptCompletion::List>("list");
    QTest::addColumn<int>("typed");
    const int html = ScriptKinds::HtmlPage;
    const int module = ScriptKinds::Module;
    const int php = ScriptKinds::PhpScript;
    QTest::newRow("brace") << "<p>{" << html << Tags << 0;
    QTest::newRow("brace and a word") << "<p>{KORV" << html << Tags << 4;
    QTest::newRow("module call") << "<p>{KORVAN:" << html << Modules << 0;
    QTest::newRow("module call typed") << "<p>{KORVAN:ne" << html << Modules << 2;
    // The module list needs the whole opening "{KORVAN:". With another word before the colon, or
    // without the brace as in the next row, the same text asks for the help list, and only the
    // letters after the colon count as typed.
    QTest::newRow("colon without the prefix") << "<p>{OTHER:ne" << html << Help << 2;
    QTest::newRow("colon of a shorter prefix") << "KORVAN:x" << html << Help << 1;
    QTest::newRow("other character") << "<p>tab" << html << Help << 3;
    // In an HTML page a word that reaches back to the very start of the text asks for no list, as
    // there is no character before it to decide by. A line break in front is enough: "\ntable"
    // gives the help list with 5 typed. An empty style sheet further down still gives the help
    // list.
    QTest::newRow("letters to the start") << "table_1" << html << NoList << 0;
    QTest::newRow("letters to a line's start") << "\ntable" << html << Help << 5;
    QTest::newRow("empty text") << "" << html << NoList << 0;
    QTest::newRow("variable") << "echo $" << module << Variables << 0;
    // The dollar sign chooses the list but is not counted as typed: "$gPa" gives 3.
    QTest::newRow("variable typed") << "echo $gPa" << php << Variables << 3;
    QTest::newRow("parser") << "$gParser->" << module << Parser << 0;
    QTest::newRow("parser typed") << "x = $gParser->Fet" << php << Parser << 3;
    QTest::newRow("session") << "$gSession->" << php << Session << 0;
    // Only the two known objects have member lists of their own. The arrow after another variable
    // falls back to the help list with nothing typed.
    QTest::newRow("other object") << "$gOther->" << php << Help << 0;
    QTest::newRow("php function") << "  strl" << php << Help << 4;
    // The brace opens a tag only in HTML pages; in PHP code it is ordinary syntax and leads to the
    // help list.
    QTest::newRow("php brace is no tag") << "{" << module << Help << 0;
    QTest::newRow("style sheet") << "body { col" << int(ScriptKinds::StyleSheet) << Help << 3;
    QTest::newRow("style sheet, nothing typed") << "" << int(ScriptKinds::StyleSheet) << Help << 0;
    QTest::newRow("script") << "document.getEl" << int(ScriptKinds::JavaScript) << Help << 5;
}

void TestScriptEditor::completionScan()
{
    QFETCH(QString, before);
    QFETCH(int, kind);
    QFETCH(ScriptCompletion::List, list);
    QFETCH(int, typed);
    const Request r = scan(before, kind);
    QCOMPARE(r.list, list);
    // Without a list the number typed has no meaning, so the 0 in the NoList rows is not compared.
    if (list != NoList)
        QCOMPARE(r.typed, typed);
}

void TestScriptEditor::moduleList()
{
    const Lists lists = ScriptCompletion::moduleList(
        {{QStringLiteral("news.php"), QStringLiteral("$count"), QStringLiteral("The news")},
         {QStringLiteral("basket.php"), QString(), QString()}},
        QStringLiteral("module"));
    // What gets inserted is the file name without its extension, followed by brackets. The
    // parameters appear in the display line alone, so "news.php" with "$count" inserts "news()"
    // and shows "($count)".
    QCOMPARE(lists.items, (QStringList{"news()", "basket()"}));
    QCOMPARE(lists.display.value(0), QStringLiteral("\\I2\\\\S1\\ module\\T\\\\S2\\news \\S3\\($count)\\T\\\\S4\\The news"));
    // Missing parameters still show an empty pair of brackets, and a missing description leaves
    // the last column empty instead of dropping it, so the lines keep the same columns.
    QCOMPARE(lists.display.value(1), QStringLiteral("\\I2\\\\S1\\ module\\T\\\\S2\\basket \\S3\\()\\T\\\\S4\\"));
}

void TestScriptEditor::variableList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("display");
    // $x stands three times in the text and is listed once. A row with display lines is checked
    // through these: the test works out the expected items from them, because the items have to
    // follow the order of the display.
    QTest::newRow("kinds, sorted by display, once each")
        << "<?php $x = 1; $mParam = $x; $gParser->FetchPage(); $_GET; $gSession; $x; ?>"
        << QStringList{"_GET", "mParam", "gParser->", "gSession->", "x"}
        << QStringList{"\\S10\\local \\T\\ \\S3\\$x", "\\S7\\PHP global \\T\\ \\S2\\$_GET",
                       "\\S8\\param \\T\\ \\S2\\$mParam", "\\S9\\global \\T\\ \\S2\\$gParser",
                       "\\S9\\global \\T\\ \\S2\\$gSession"};
    // A simple index, a quoted string or a variable, stays part of the item, and the variable
    // inside is listed too: "$list[$i]" gives both "list[$i]" and "i". The sum in "$a[1 + 2]" is
    // left off, which gives plain "a".
    QTest::newRow("index in brackets") << "<?php $row['name']; $list[$i]; $a[1 + 2]; ?>"
                                       << QStringList{"a", "i", "list[$i]", "row['name']"}
                                       << QStringList{};
    // Variables before the opening tag, after the closing tag and in either kind of comment do not
    // count, which leaves $kept.
    QTest::newRow("outside PHP and in comments") << "$page <?php // $note\n/* $old */ $kept ?> $after"
                                                 << QStringList{"kept"} << QStringList{};
}

void TestScriptEditor::variableList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(QStringList, display);
    const Lists lists = ScriptCompletion::variableList(text);
    QStringList got = lists.items;
    if (display.isEmpty()) {
        // Rows without display lines say nothing about order, so the items are sorted before the
        // comparison and the expected list is written in sorted order.
        got.sort();
    } else {
        QStringList sortedDisplay = display;
        // The order is that of the raw lines with their style codes, so "\\S10\\local" comes
        // before "\\S7\\PHP global" because the character 1 sorts before 7.
        sortedDisplay.sort();
        QCOMPARE(lists.display, sortedDisplay);
        // The items follow their display lines.
        QStringList expected;
        for (const QString &line : sortedDisplay) {
            // Cuts the name out after the last dollar sign of the line. gParser and gSession are
            // inserted with an arrow, so that typing can go on with a member: the line ending in
            // "$gParser" belongs to the item "gParser->".
            const QString name = line.mid(line.lastIndexOf(QLatin1Char('$')) + 1);
            expected << (name == QLatin1String("gParser") || name == QLatin1String("gSession") ? name + "->" : name);
        }
        items = expected;
    }
    QCOMPARE(got, items);
}

void TestScriptEditor::templatesFillThePlaceholders()
{
    // The placeholders stand for the file name, the same name with the .htm extension, the bare
    // name and the bare name in capitals. !SC_NAME! appears twice, so a replacement that stopped
    // at the first occurrence would fail.
    QCOMPARE(templateText(QStringLiteral("!SC_PHP!|!SC_HTM!|!SC_NAME!|!SC_NAME_UP!|!SC_NAME!"),
                          QStringLiteral("news.php")),
             QStringLiteral("news.php|news.htm|news|NEWS|news"));
    QCOMPARE(templateText(QStringLiteral("plain"), QStringLiteral("a.php")), QStringLiteral("plain"));
    QCOMPARE(linesOf(QString()), QStringList());
    // A lone carriage return ends a line just as the pair does, and the line end after the last
    // line adds no empty line to the list.
    QCOMPARE(linesOf(QStringLiteral("KORVAN}\rPATH}\r\n")), (QStringList{"KORVAN}", "PATH}"}));
}

void TestScriptEditor::tableList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tableInfo");
    QTest::addColumn<QString>("list");
    // What follows "{DBNICK}" is the table's name, and a table the stored marks do not know starts
    // checked. The empty second column means that nothing was stored yet.
    QTest::newRow("found ones checked") << "SELECT * FROM {DBNICK}_store s JOIN {DBNICK}_topic_store t" << ""
                                        << "_store=1|_topic_store=1";
    // The stored marks decide only whether a table is checked. The order is that of the text, so
    // _store comes first here although _news is stored first.
    QTest::newRow("marked 0 stays unchecked") << "FROM {DBNICK}_store s, {DBNICK}_news n" << "_news=0|_store=1"
                                              << "_store=1|_news=0";
    QTest::newRow("gone from the text") << "FROM {DBNICK}_news" << "_store=0|_news=1" << "_news=1";
    // A quote, a bracket, a blank, a tab or a line end finishes a name. The second _a is not
    // repeated, and neither "{DBNICK}_" without a name nor "{DBNICK}e" without the underscore
    // counts as a table.
    QTest::newRow("once each, ends at stops")
        << "'{DBNICK}_a' \"{DBNICK}_b\".id ({DBNICK}_c) {DBNICK}_a\t{DBNICK}_d\r\n{DBNICK}_ {DBNICK}e"
        << "" << "_a=1|_b=1|_c=1|_d=1";
    // A stored mark does not keep a table alive: once the text no longer names it, it leaves the
    // list.
    QTest::newRow("no tables") << "<?php echo 1;" << "_store=1" << "";
}

void TestScriptEditor::tableList()
{
    QFETCH(QString, text);
    QFETCH(QString, tableInfo);
    QFETCH(QString, list);
    QCOMPARE(itemsText(ScriptIncludes::tableList(text, tableInfo)), list);
}

void TestScriptEditor::includesFollowCheckedOnes()
{
    // own includes A; A includes B with 1 and C with 0; B includes D and (back) own; D includes A again.
    const QHash<QString, QString> includes{{"a.php", "b.php=1|c.php=0"},
                                           {"b.php", "d.php=1|own.php=1"},
                                           {"d.php", "a.php=1"},
                                           {"c.php", "e.php=1"}};
    QStringList asked;
    const QStringList found =
        ScriptIncludes::collectIncludes({QStringLiteral("a.php")},
                                        [&](const QString &name) {
                                            asked << name;
                                            return includes.value(name);
                                        },
                                        QStringLiteral("own.php"));
    QCOMPARE(found, (QStringList{"a.php", "b.php", "d.php"}));
    // An unchecked include is not even looked up, so e.php, which only c.php names, cannot get
    // into the result.
    QVERIFY(!asked.contains(QStringLiteral("c.php")));
    // Each file is looked up once. This is what ends the circle from a.php through b.php and d.php
    // back to a.php.
    QCOMPARE(asked.count(QStringLiteral("a.php")), 1);

    // An empty part and a part without an equals sign lie between the good ones, and the entries
    // around them must still be read.
    const QList<ScriptIncludes::Item> items = ScriptIncludes::parse(QStringLiteral("a.php=1|b.php=0||bad|c.php=1"));
    QVERIFY(ScriptIncludes::marks(items, QStringLiteral("a.php"), true));
    // marks answers whether the name stands there with exactly this mark: "b.php=0" answers yes to
    // false and no to true.
    QVERIFY(ScriptIncludes::marks(items, QStringLiteral("b.php"), false));
    QVERIFY(!ScriptIncludes::marks(items, QStringLiteral("b.php"), true));
    QCOMPARE(ScriptIncludes::includeCall(QStringLiteral("goods.php")), QStringLiteral("KORVAN_INC('goods');"));
    QCOMPARE(ScriptIncludes::tableReference(QStringLiteral("_store")), QStringLiteral("{DBNICK}_store"));
}

void TestScriptEditor::helpKeywordsAndPages_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("keyword");
    // One row for each character that is dropped from the front of a title. addRow is used because
    // it formats the row's name, so a failure tells which character it was.
    for (const char *c : {" ", "#", "$", "&", "-", ".", ":", "@"})
        QTest::addRow("leading %s", c) << QString::fromLatin1(c) + "name" << "name";
    // Exactly one leading character goes, whatever follows it: "##twice" keeps its second mark and
    // "$#x" becomes "#x". A title made of that one character leaves an empty keyword.
    QTest::newRow("only the first") << "##twice" << "#twice";
    QTest::newRow("two kinds") << "$#x" << "#x";
    QTest::newRow("inside stays") << "a-b" << "a-b";
    QTest::newRow("underscore stays") << "_GET" << "_GET";
    QTest::newRow("the character alone") << "#" << "";
}

void TestScriptEditor::helpKeywordsAndPages()
{
    QFETCH(QString, title);
    QFETCH(QString, keyword);
    QCOMPARE(ScriptsDocIndex::keywordOf(title), keyword);
}

void TestScriptEditor::helpPagesStayInTheirFolder()
{
    // Each pair is an address from a help file and the page it leads to inside that help's folder,
    // empty when it is refused. Backslashes become slashes and a fragment stays on. Going up is
    // allowed while it ends inside, so "html/../b.htm" is "b.htm", but "html/../../x.htm" climbs
    // above the root. An absolute path, an address with a scheme and a bare fragment are not
    // pages.
    const QList<std::pair<QString, QString>> cases{
        {"html/a.htm", "html/a.htm"},
        {"html\\a.htm#part", "html/a.htm#part"},
        {"html/../b.htm", "b.htm"},
        {"../x.htm", ""},
        {"html/../../x.htm", ""},
        {"/etc/passwd", ""},
        {"http://127.0.0.1/a.htm", ""},
        {"mk:@MSITStore:a.chm::/a.htm", ""},
        {"javascript:alert(1)", ""},
        {"#part", ""},
        {"", ""},
    };
    for (const auto &[local, page] : cases)
        QCOMPARE(ScriptsDocIndex::pageOf(local), page);
    QString file;
    QString fragment;
    // The page lies under the shop folder, then "doc", the kind's number and the help's own
    // folder. The fragment is handed back separately and without its mark, since it is no part of
    // a file name.
    QVERIFY(ScriptsDocIndex::pageFile(QStringLiteral("/shop"), 2, QStringLiteral("ref.chm\\html\\a.htm#p"), &file,
                                      &fragment));
    QCOMPARE(file, QStringLiteral("/shop/doc/2/ref.chm/html/a.htm"));
    QCOMPARE(fragment, QStringLiteral("p"));
    // This address would end in the folder of kind 3, so the bound is the folder of the kind asked
    // for and not merely the doc folder.
    QVERIFY(!ScriptsDocIndex::pageFile(QStringLiteral("/shop"), 2, QStringLiteral("../3/other.htm"), &file, &fragment));
    // PHP scripts use the modules' help: their kind is turned into Module, and for that reason it
    // is not a help kind itself.
    QCOMPARE(ScriptsDocIndex::helpKind(ScriptKinds::PhpScript), int(ScriptKinds::Module));
    QVERIFY(!ScriptsDocIndex::isHelpKind(ScriptKinds::PhpScript));
    QVERIFY(!ScriptsDocIndex::isHelpKind(13));
}

void TestScriptEditor::unpacksHelpFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folders doc and doc/2 do not exist yet, so the unpacking has to create the whole path.
    const QString target = dir.path() + QStringLiteral("/doc/2/phpref.chm");
    QString error;
    int calls = 0;
    // Unpacks with the default bounds. The callback counts how often progress is reported and also
    // returns whether done is still within total.
    QVERIFY2(ChmArchive::unpack(fixture(QStringLiteral("phpref.chm")), target, {}, &error,
                                [&](int done, int total) {
                                    ++calls;
                                    return done <= total;
                                }),
             qPrintable(error));
    const QStringList files = filesBelow(target);
    QVERIFY2(files.contains(QStringLiteral("toc.hhc")), qPrintable(files.join(", ")));
    QVERIFY(files.contains(QStringLiteral("html/Array Functions.htm")));
    QVERIFY(files.contains(QStringLiteral("html/define.htm")));
    // Progress has to be reported at least once per file written, or a long unpacking would look
    // stuck.
    QVERIFY(calls >= files.size());
    QFile page(target + QStringLiteral("/html/define.htm"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("define help page."));

    // Bounds and a file that is no help refuse before anything is written.
    const QString bounded = dir.path() + QStringLiteral("/bounded");
    // 100 bytes in all are too few for this help, and in the next attempt 2 entries are too few.
    // Either bound alone has to refuse.
    QVERIFY(!ChmArchive::unpack(fixture(QStringLiteral("phpref.chm")), bounded, {.totalBytes = 100}, &error));
    QVERIFY(error.contains(QStringLiteral("MB")) || error.contains(QStringLiteral("more than")));
    QVERIFY(!ChmArchive::unpack(fixture(QStringLiteral("phpref.chm")), bounded, {.entries = 2}, &error));
    // Not even the target folder may exist after a refusal, so the bounds have to be checked
    // before the first folder is made.
    QVERIFY(!QFileInfo::exists(bounded));
    QFile notHelp(dir.path() + QStringLiteral("/not.chm"));
    QVERIFY(notHelp.open(QIODevice::WriteOnly));
    // The text begins with the signature of a compiled help file, so a look at the first four
    // bytes would accept it. The refusal has to come from reading the structure behind them.
    notHelp.write("ITSF but not really a compiled help file");
    notHelp.close();
    QVERIFY(!ChmArchive::unpack(notHelp.fileName(), bounded, {}, &error));
    QVERIFY(!QFileInfo::exists(bounded));
}

void TestScriptEditor::refusesHelpThatLeavesItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.path() + QStringLiteral("/doc/2/escape.chm");
    QString error;
    QVERIFY(!ChmArchive::unpack(fixture(QStringLiteral("escape.chm")), target, {}, &error));
    // The message has to name the entry that leads out of the folder, so that a user can tell why
    // this help was refused.
    QVERIFY2(error.contains(QStringLiteral("x.htm")), qPrintable(error));
    // Refused as a whole: not even the harmless pages are written, and nothing beside the folder.
    QCOMPARE(filesBelow(dir.path()), QStringList());

    // A link already in the folder does not lead the unpacking out of it.
    const QString linked = dir.path() + QStringLiteral("/linked");
    QVERIFY(QDir().mkpath(linked));
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/elsewhere")));
    // The pages of phpref.chm lie below html/. With html being a link, an unpacking that followed
    // it would put them into the folder elsewhere, which has to stay empty.
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/elsewhere"), linked + QStringLiteral("/html")));
    QVERIFY(!ChmArchive::unpack(fixture(QStringLiteral("phpref.chm")), linked, {}, &error));
    QCOMPARE(filesBelow(dir.path() + QStringLiteral("/elsewhere")), QStringList());
}

void TestScriptEditor::lexiconRoundTrip()
{
    SyntaxManager manager;
    QString error;
    QVERIFY2(manager.load(QStringLiteral(KSHOP_SOURCE_DIR "/resources/Lexicon.lxl"), &error), qPrintable(error));
    // The casts give the list a single type. For each of these kinds the shipped lexicon must hold
    // a lexer under the very name that lexerName returns, with at least one code template.
    for (const int kind : {int(ScriptKinds::Module), int(ScriptKinds::HtmlPage), int(ScriptKinds::StyleSheet),
                           int(ScriptKinds::JavaScript)}) {
        const QString name = ScriptKinds::lexerName(kind);
        QVERIFY2(manager.find(name), qPrintable(name));
        QVERIFY2(!manager.templates(name).isEmpty(), qPrintable(name));
    }
    QVERIFY(!manager.templates(QStringLiteral("SQL")).isEmpty());
    QVERIFY(manager.templates(QStringLiteral("PHP")).first().text.contains(QStringLiteral("!SC_NAME!")));

    // Edited, saved and read again, the lexicon comes back as it was written.
    QTemporaryDir dir;
    // find returns a pointer into the manager, so what is appended through it changes the lexicon
    // itself and is part of what gets saved and compared below.
    SyntaxLexer *php = manager.find(QStringLiteral("PHP"));
    // Ampersand, angle brackets, quotes, a line break and Cyrillic letters are what a careless
    // writing of the file would damage. They have to come back unchanged in both the description
    // and the text.
    php->templates.append({QStringLiteral("mine"), QStringLiteral("Ок & <ещё>"), QStringLiteral("a < b && \"c\"\n  d")});
    // The second colour is an invalid QColor, that is, none set. It has to come back as none and
    // not turn into black.
    php->styles.append({7, QStringLiteral("Extra"), QColor(Qt::red), QColor(), true, false});
    const QString custom = dir.path() + QStringLiteral("/CustomLexicon.lxl");
    QVERIFY2(manager.save(custom, &error), qPrintable(error));
    SyntaxManager again;
    // Connected before the load, because the signal comes during it. A single load has to announce
    // itself exactly once.
    QSignalSpy reloaded(&again, &SyntaxManager::reloaded);
    QVERIFY(again.load(custom, &error));
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(again.names(), manager.names());
    // The two texts can be equal only if the appended template and style were saved and read as
    // well.
    QCOMPARE(again.text(), manager.text());
    const CodeTemplate mine = again.templates(QStringLiteral("PHP")).last();
    QCOMPARE(mine.description, QStringLiteral("Ок & <ещё>"));
    QCOMPARE(mine.text, QStringLiteral("a < b && \"c\"\n  d"));

    // A broken file keeps what was held.
    QFile broken(dir.path() + QStringLiteral("/broken.lxl"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Both elements are left open, so the file breaks off after a lexer has begun. Had the load
    // replaced the lexicon while reading, names() would now differ.
    broken.write("<Lexicon version=\"1\"><Lexer name=\"PHP\">");
    broken.close();
    QVERIFY(!again.load(broken.fileName(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(again.names(), manager.names());
    QVERIFY(!again.load(dir.path() + QStringLiteral("/missing.lxl"), &error));
    // The name still is that of the last load that succeeded; neither the broken nor the missing
    // file takes its place.
    QCOMPARE(again.fileName(), custom);
}

// The tree as "caption(children)" lines.
static QString treeText(const QTreeWidgetItem *node)
{
    // Goes down through the children first and puts them in brackets after the caption, divided by
    // blanks. A node without children adds no brackets, so the empty pair in "news()" belongs to
    // the caption itself.
    QStringList children;
    for (int i = 0; i < node->childCount(); ++i)
        children << treeText(node->child(i));
    return node->text(0) + (children.isEmpty() ? QString() : QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')'));
}

void TestScriptEditor::structureTree_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    const int php = SyntaxStructureTree::Php;
    const int html = SyntaxStructureTree::Html;
    // The braces of the if inside news must not end the function early, and the class's closing
    // brace has to bring after() back to the top level. The functions in the comment, in the
    // string and behind the closing tag are not listed, and the reference mark before a name is
    // dropped.
    QTest::newRow("functions and a class")
        << php
        << "<?php\nfunction news($count) { if ($count) { return 1; } }\n"
           "class Basket extends Base {\n  public function add(&$row) {}\n  function &total() {}\n}\n"
           "function after() {}\n// function commented() {}\n$s = 'function quoted() {}';\n?>function outside() {}"
        << "news() Basket(add() total()) after()";
    // meta, br and img take no children, so the paragraph after them is not nested in them. The
    // less-than sign in the style sheet, the div in the comment and the td in the PHP part must
    // not open a node, and the doctype appears in lower case.
    QTest::newRow("tags nested, void and comments")
        << html
        << "<!DOCTYPE html><html><head><meta charset=\"x\"><style>p < b {}</style></head>"
           "<body><!-- <div> --><div><p>a<br>b</p><img src=x /></div><?php echo '<td>'; ?></body></html>"
        << "<!doctype> <html>(<head>(<meta> <style>) <body>(<div>(<p>(<br>) <img>)))";
    QTest::newRow("none") << int(SyntaxStructureTree::None) << "<html>" << "";
}

void TestScriptEditor::structureTree()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, tree);
    SyntaxStructureTree view;
    view.rebuild(text, SyntaxStructureTree::Kind(kind));
    QStringList top;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        top << treeText(view.topLevelItem(i));
    QCOMPARE(top.join(QLatin1Char(' ')), tree);
    // The row for no structure gives an empty tree, in which there is no item to make current.
    if (view.topLevelItemCount() > 0) {
        view.setCurrentItem(view.topLevelItem(0));
        QCOMPARE(view.draggedCaption(), view.topLevelItem(0)->text(0));
    }
}

// This macro creates the application object, which the structure tree needs because it is a
// widget.
QTEST_MAIN(TestScriptEditor)
#include "tst_scripteditor.moc"
