/*
 * Checks the text and planning half of an HTML editor with plain function calls and exact expected
 * strings, so no browser or window is needed. Three checks are table driven: a _data slot fills
 * rows and the slot of the same name compares one row per call. The others build their input in
 * place, and the table checks first fill a CellGrid from rows of cells, then ask it for
 * neighbours, permissions or edit plans. No state passes from one test slot to another. Expected
 * strings include blanks, line breaks and letter case, so a change in spacing of the markup shows
 * up as a failure.
 */
#include "content/markup/CellGrid.h"
#include "content/markup/CellOperations.h"
#include "content/markup/CssClassTree.h"
#include "content/markup/EditorMarkup.h"
#include "content/markup/StyleValues.h"

#include <QTest>

// What the HTML editor writes and plans without a browser: the code-mode markup, the class tree of the
// style sheets, how an inspector value becomes an attribute, the cell grid of a table and the style values.
class TestEditorMarkup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds this slot by its name: it runs before codeModeMarkup, which is then called
    // once per row. Renaming one of the two without the other breaks the pair.
    void codeModeMarkup_data();
    void codeModeMarkup();
    void wrapCountsCharacters();
    void typedValuesCannotEndTheirAttribute();
    void tableCounts_data();
    void tableCounts();
    void sheetSelectors();
    void classTree();
    void classTreeMergesOnlyNeighbours();
    void attributeChanges_data();
    void attributeChanges();
    void cellGridLayout();
    void cellGridRefusesWhatItCannotHold();
    void cellPlans();
    void styleValues();
};

namespace {

// The tree as text: a node per line, indented by its depth, classes marked.
QString treeText(const QList<CssClassNode> &nodes, int depth = 0)
{
    // Depth first: a node's line comes before the lines of its children, which get two more blanks
    // of indent. An empty list gives an empty string, which ends the recursion.
    QString text;
    for (const CssClassNode &n : nodes)
        text += QString(depth * 2, QLatin1Char(' ')) + n.text + QLatin1Char('\n') + treeText(n.children, depth + 1);
    return text;
}

} // namespace

// The first column already holds the finished result, so the functions under test run while the
// table is being filled, not in codeModeMarkup itself.
void TestEditorMarkup::codeModeMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("markup");
    const QString text = QStringLiteral("Цена: <b>1 200</b> руб.");
    // The selection starts at 6, after the five characters of "Цена:" and a blank, and is 12 long:
    // 3 for the opening tag, 5 for "1 200" and 4 for the closing tag. The third number is a
    // length, not an end position.
    const auto wrap = [&text](const MarkupWrap &w) { return WrapText(text, 6, 12, w); };
    QTest::newRow("bold around a selection")
        << wrap(TagWrap(QStringLiteral("strong"))) << QStringLiteral("Цена: <strong><b>1 200</b></strong> руб.");
    QTest::newRow("centred") << wrap(JustifyWrap(QStringLiteral("center")))
                             << QStringLiteral("Цена: <div align=\"center\"><b>1 200</b></div> руб.");
    // The target is written without quotes because _blank is a plain word, while href and title
    // are quoted. The empty name leaves no attribute behind.
    QTest::newRow("link with target and title")
        << LinkOpeningTag(QStringLiteral("http://127.0.0.1/цены.html"), QStringLiteral("_blank"),
                          QStringLiteral("Все цены"), QString())
        << QStringLiteral("<a href=\"http://127.0.0.1/цены.html\" target=_blank title=\"Все цены\">");
    QTest::newRow("link with only a name")
        << LinkOpeningTag(QString(), QString(), QString(), QStringLiteral("top")) << QStringLiteral("<a name=\"top\">");
    QTest::newRow("link to an attached file")
        << wrap(FileLinkWrap(QStringLiteral("files/2024/05_17/10_30/Прайс.pdf")))
        << QStringLiteral("Цена: <a href=\"files/2024/05_17/10_30/Прайс.pdf\" target=_blank><b>1 200</b></a> руб.");
    QTest::newRow("picture") << ImageMarkup(QStringLiteral("{PATH}/images/Витрина 1.png"))
                             << QStringLiteral("<IMG src=\"{PATH}/images/Витрина 1.png\" border=0>");
    QTest::newRow("ordered list") << ListMarkup(true, QStringLiteral("\r\n"))
                                  << QStringLiteral("<ol>\r\n <li>Item\r\n</ol>");
    QTest::newRow("table of the default values")
        << TableMarkup(TableValues(), QStringLiteral("\r\n"), CellGrid::MaxRows, CellGrid::MaxCols)
        << QStringLiteral("<TABLE border=1 cellspacing=2 cellpadding=2 width=100%><TBODY>\r\n") +
               QStringLiteral(" <TR>\r\n   <TD></TD>\r\n   <TD></TD>\r\n   <TD></TD>\r\n </TR>\r\n").repeated(3) +
               QStringLiteral("</TBODY></TABLE>");
    // "два" is no number, so the row count falls back to 1, while "2" gives two columns. The blank
    // in "50 %" forces quotes around the width, which the default 100% does without.
    TableValues odd;
    odd.rows = QStringLiteral("два");
    odd.cols = QStringLiteral("2");
    odd.width = QStringLiteral("50 %");
    QTest::newRow("table of odd values")
        << TableMarkup(odd, QStringLiteral("\n"), CellGrid::MaxRows, CellGrid::MaxCols)
        << QStringLiteral("<TABLE border=1 cellspacing=2 cellpadding=2 width=\"50 %\"><TBODY>\n <TR>\n   <TD></TD>\n"
                          "   <TD></TD>\n </TR>\n</TBODY></TABLE>");
    // Zero is a valid count and not a reason to fall back to 1: the table keeps its frame but gets
    // no TR.
    TableValues empty;
    empty.rows = QStringLiteral("0");
    QTest::newRow("table without rows") << TableMarkup(empty, QStringLiteral("\n"), 10, 10)
                                        << QStringLiteral("<TABLE border=1 cellspacing=2 cellpadding=2 width=100%>"
                                                          "<TBODY>\n</TBODY></TABLE>");
    QTest::newRow("span with font, size and colours")
        << wrap(StyleSpanWrap(QuickStyleText(QStringLiteral("Georgia"), QStringLiteral("14px"),
                                             QStringLiteral("#993300"), QStringLiteral("#FFFFCC"))))
        << QStringLiteral("Цена: <span style=\"FONT-FAMILY:Georgia; FONT-SIZE:14px; COLOR:#993300; "
                          "BACKGROUND-COLOR:#FFFFCC\" ><b>1 200</b></span> руб.");
    // The colour brings its own "; " even when nothing follows it, so the trailing separator
    // belongs to the expected text.
    QTest::newRow("span of a colour only") << StyleSpanWrap(QuickStyleText({}, {}, QStringLiteral("red"), {})).opening
                                           << QStringLiteral("<span style=\"COLOR:red; \" >");
    // Four empty values make an empty style, and the wrap then has to return the text unchanged
    // instead of adding a span without effect.
    QTest::newRow("no style, no span") << wrap(StyleSpanWrap(QuickStyleText({}, {}, {}, {}))) << text;
    QTest::newRow("class wrapper") << wrap(ClassWrap(QStringLiteral("DIV"), QStringLiteral("menu_top")))
                                   << QStringLiteral("Цена: <DIV class=menu_top ><b>1 200</b></DIV> руб.");
}

void TestEditorMarkup::codeModeMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, markup);
    QCOMPARE(text, markup);
}

void TestEditorMarkup::wrapCountsCharacters()
{
    // Positions are characters, whatever their bytes; a selection running past the end stops there.
    const QString text = QStringLiteral("Чай\r\nкофе");
    // The line break counts as two characters: from position 2, a length of 4 takes "й", CR, LF
    // and "к".
    QCOMPARE(WrapText(text, 2, 4, TagWrap(QStringLiteral("em"))), QStringLiteral("Ча<em>й\r\nк</em>офе"));
    // Only two characters remain after position 7, so the length of 50 is cut to 2.
    QCOMPARE(WrapText(text, 7, 50, TagWrap(QStringLiteral("u"))), QStringLiteral("Чай\r\nко<u>фе</u>"));
    // With no selection the pair of tags is still inserted, empty, at the caret between "й" and
    // the line break.
    QCOMPARE(WrapText(text, 3, 0, TagWrap(QStringLiteral("u"))), QStringLiteral("Чай<u></u>\r\nкофе"));
}

void TestEditorMarkup::typedValuesCannotEndTheirAttribute()
{
    // The value holds the characters that matter inside a quoted attribute: the double quote, the
    // opening angle bracket and the ampersand.
    const QString hostile = QStringLiteral("x\" onclick=\"alert(1)\"><script>&");
    const QString link = LinkOpeningTag(hostile, hostile, hostile, hostile);
    // Four attributes with two quotes apiece make 8. One more would mean that a quote of the value
    // was written as it came; the target counts too, since this value is not a plain word and gets
    // quoted.
    QCOMPARE(link.count(QLatin1Char('"')), 8);
    QVERIFY(!link.contains(QLatin1String("<script")));
    // A closing angle bracket stays as it is; only the quote, the opening bracket and the
    // ampersand turn into entities.
    QVERIFY(link.contains(QLatin1String("&quot; onclick=&quot;alert(1)&quot;>&lt;script>&amp;")));
    TableValues table;
    table.width = hostile;
    // Without quotes the blank would end the border value and turn "onload=x" into an attribute of
    // its own.
    table.border = QStringLiteral("1 onload=x");
    const QString markup = TableMarkup(table, QStringLiteral("\n"), 3, 3);
    QVERIFY(markup.startsWith(QLatin1String("<TABLE border=\"1 onload=x\" cellspacing=2")));
    QVERIFY(!markup.contains(QLatin1String("<script")));
    QCOMPARE(ClassWrap(QStringLiteral("P"), QStringLiteral("a b")).opening, QStringLiteral("<P class=\"a b\" >"));
    QCOMPARE(ImageMarkup(QStringLiteral("a\"b.png")), QStringLiteral("<IMG src=\"a&quot;b.png\" border=0>"));
    QCOMPARE(StyleSpanWrap(QStringLiteral("COLOR:\"><b>")).opening,
             QStringLiteral("<span style=\"COLOR:&quot;>&lt;b>\" >"));
}

// Text that does not read as a whole number gives 1, a negative number gives 0, and a number that
// is too large is capped.
void TestEditorMarkup::tableCounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("whole") << QStringLiteral("4") << 4;
    QTest::newRow("blanks around") << QStringLiteral(" 4 ") << 4;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("negative") << QStringLiteral("-3") << 0;
    // The fraction is not cut down to 2: it counts as unreadable and gives 1, as letters do.
    QTest::newRow("fraction") << QStringLiteral("2.5") << 1;
    QTest::newRow("letters") << QStringLiteral("три") << 1;
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("past the grid") << QStringLiteral("99999999") << 101;
    // This exceeds a 32-bit integer, so it is treated as unreadable and gives 1, unlike the
    // smaller number above, which is read and then capped.
    QTest::newRow("past a whole number") << QStringLiteral("99999999999999") << 1;
}

void TestEditorMarkup::tableCounts()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(TableCount(text, CellGrid::MaxCols), count);
}

void TestEditorMarkup::sheetSelectors()
{
    // The sheet packs the awkward cases together: at-rules ending in a semicolon, a commented
    // rule, HTML comment marks, a closing brace inside a string, an at-rule with a block, runs of
    // blanks and a comma inside quotes.
    const QString sheet = QStringLiteral("@charset \"utf-8\";\n@import url(base.css);\n"
                                         "/* .commented { } */\n"
                                         "<!-- .menu_top,\n  .menu_bottom > a { color: red; content: \"}\"; }\n"
                                         "@media print { .noprint { display: none } }\n"
                                         "P.note, #main, .box   .box_title{}\n"
                                         "a[title=\"x,y\"] .inner { } -->");
    // The media block is skipped whole, so .noprint is absent. Commas split a selector list except
    // within quotes, blanks shrink to one, and a rule with an empty body still counts.
    QCOMPARE(CssRuleSelectors(sheet),
             (QStringList{QStringLiteral(".menu_top"), QStringLiteral(".menu_bottom > a"), QStringLiteral("P.note"),
                          QStringLiteral("#main"), QStringLiteral(".box .box_title"),
                          QStringLiteral("a[title=\"x,y\"] .inner")}));
    // A rule cut off before its closing brace still yields its selector.
    QVERIFY(CssRuleSelectors(QStringLiteral(".open { color: red")).contains(QStringLiteral(".open")));
    QVERIFY(CssRuleSelectors(QString()).isEmpty());
}

void TestEditorMarkup::classTree()
{
    // Class names are split at underscores: ".menu_top_item" hangs under "menu" and "top", and the
    // leaf keeps the full name with its dot. "#main" and "td" name no class and add no node. Three
    // selectors carry the class "note", yet two leaves are expected.
    const QList<CssClassNode> tree = BuildCssClassTree(
        {QStringLiteral(".menu_top_item"), QStringLiteral(".box .box_title"), QStringLiteral("P.note"),
         QStringLiteral("#main"), QStringLiteral("td"), QStringLiteral(".note"), QStringLiteral(".note")});
    QCOMPARE(treeText(tree), QStringLiteral("menu\n  top\n    .menu_top_item\n"
                                            ".box\n  box\n    .box_title\n"
                                            ".note\n.note\n"));
    // The leaf is a real class; the "menu" node above it is only a shared part of names, so
    // isClass() tells them apart.
    QVERIFY(tree[0].children[0].children[0].isClass());
    QVERIFY(!tree[0].isClass());
    QVERIFY(BuildCssClassTree({QStringLiteral("p"), QStringLiteral("#id")}).isEmpty());
}

void TestEditorMarkup::classTreeMergesOnlyNeighbours()
{
    // Two rules in a row share their first node; a part between them keeps a third one apart.
    QCOMPARE(treeText(BuildCssClassTree({QStringLiteral(".menu_top"), QStringLiteral(".menu_bottom"),
                                         QStringLiteral(".other"), QStringLiteral(".menu_left")})),
             QStringLiteral("menu\n  .menu_top\n  .menu_bottom\n.other\nmenu\n  .menu_left\n"));
    // Merged children merge with each other in turn.
    QCOMPARE(treeText(BuildCssClassTree({QStringLiteral(".a_b_c"), QStringLiteral(".a_b_d")})),
             QStringLiteral("a\n  b\n    .a_b_c\n    .a_b_d\n"));
}

void TestEditorMarkup::attributeChanges_data()
{
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<QVariant>("value");
    // The kind travels as int, a type that test columns accept without a declaration, and is cast
    // back to the same form for the comparison.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("written");
    QTest::newRow("empty removes") << false << QVariant(QString()) << int(AttributeChange::Remove) << QString();
    QTest::newRow("no value removes") << true << QVariant() << int(AttributeChange::Remove) << QString();
    QTest::newRow("text as it is") << false << QVariant(QStringLiteral("50%")) << int(AttributeChange::Set)
                                   << QStringLiteral("50%");
    QTest::newRow("whole number") << true << QVariant(QStringLiteral("3")) << int(AttributeChange::Set)
                                  << QStringLiteral("3");
    QTest::newRow("zero") << true << QVariant(QStringLiteral("0")) << int(AttributeChange::Set) << QStringLiteral("0");
    // A numeric field that cannot be read keeps the attribute as it was: Leave differs from
    // Remove, and its value is empty.
    QTest::newRow("letters leave it") << true << QVariant(QStringLiteral("abc")) << int(AttributeChange::Leave)
                                      << QString();
    QTest::newRow("negative leaves it") << true << QVariant(QStringLiteral("-1")) << int(AttributeChange::Leave)
                                        << QString();
    QTest::newRow("fraction leaves it") << true << QVariant(QStringLiteral("1.5")) << int(AttributeChange::Leave)
                                        << QString();
}

void TestEditorMarkup::attributeChanges()
{
    QFETCH(bool, numeric);
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, written);
    const AttributeChange change = AttributeChangeFor(numeric, value);
    QCOMPARE(int(change.kind), kind);
    QCOMPARE(change.value, written);
}

void TestEditorMarkup::cellGridLayout()
{
    // 1 2 2      cell 2 spans two columns, cell 4 two rows
    // 3 4 5
    // 6 4 7
    CellGrid g;
    // The three numbers of a cell are its id, row span and column span, as {2, 1, 2} and {4, 2, 1}
    // show against the drawing. The third row lists two cells only, because cell 4 already fills
    // its middle place.
    QVERIFY(g.build({{{1, 1, 1}, {2, 1, 2}}, {{3, 1, 1}, {4, 2, 1}, {5, 1, 1}}, {{6, 1, 1}, {7, 1, 1}}}));
    QCOMPARE(g.GridRows, 3);
    QCOMPARE(g.GridCols, 3);
    // at() gives an id only where a cell starts; a place that is merely covered gives 0, and
    // coveredBy() names the cell lying over it.
    QCOMPARE(g.at(0, 2), 0);
    QCOMPARE(g.coveredBy(0, 2), 2);
    QCOMPARE(g.at(2, 1), 0);
    QCOMPARE(g.coveredBy(2, 1), 4);
    // Column and index differ: cell 7 stands in column 2 but is the second cell of its row, so its
    // index is 1.
    QCOMPARE(g.cell(7)->col, 2);
    QCOMPARE(g.cell(7)->cellIndex, 1);
    // The search stays in one column and starts at the place itself: (2, 1) finds cell 4, which
    // starts a row higher, and (1, 2) finds cell 5 on the spot. (0, 2) gives 0, since cell 2
    // starts in column 1.
    QCOMPARE(g.FindCellAbove(2, 1), 4);
    QCOMPARE(g.FindCellAbove(1, 2), 5);
    QCOMPARE(g.FindCellAbove(0, 2), 0);
    QCOMPARE(g.FindCellLeft(0, 2), 2);
    // Cell 6 is to the left but does not reach column 1, and the cell lying there starts in
    // another row, so the answer is 0.
    QCOMPARE(g.FindCellLeft(2, 1), 0);
    QCOMPARE(g.FindCellLeft(1, 0), 3);
    // A neighbour counts only when the shared sides match in full: same first row and height to
    // the left or right, same first column and width above or below.
    QCOMPARE(g.neighbourRight(1), 2);
    QCOMPARE(g.neighbourLeft(2), 1);
    QCOMPARE(g.neighbourLeft(5), 0);  // cell 4 reaches a row further
    QCOMPARE(g.neighbourLeft(4), 0);  // cell 3 is one row high, cell 4 two
    QCOMPARE(g.neighbourAbove(4), 0); // cell 2 is two columns wide
    QCOMPARE(g.neighbourAbove(3), 1);
    QCOMPARE(g.neighbourBelow(5), 7);
    QCOMPARE(g.neighbourBelow(4), 0);
    // A row span past the last row ends with the table; zero spans to the end.
    QVERIFY(g.build({{{1, 5, 1}, {2, 0, 1}}, {}}));
    // The second row has no cells of its own but still counts, so a span of 5 is cut to 2 and a
    // span of 0 becomes 2.
    QCOMPARE(g.cell(1)->rowSpan, 2);
    QCOMPARE(g.cell(2)->rowSpan, 2);
}

void TestEditorMarkup::cellGridRefusesWhatItCannotHold()
{
    CellGrid g;
    // The two cells together need one column more than MaxCols, so the build fails and leaves a
    // grid without rows or cells.
    QVERIFY(!g.build({{{1, 1, CellGrid::MaxCols}, {2, 1, 1}}}));
    QCOMPARE(g.GridRows, 0);
    QVERIFY(g.cell(1) == nullptr);
    QList<QList<TableCellInfo>> rows(CellGrid::MaxRows + 1);
    QVERIFY(!g.build(rows));
    // The limit itself is allowed, and the same object can be built again after a refusal.
    QVERIFY(g.build({{{1, 1, CellGrid::MaxCols}}}));
    // The row is already MaxCols wide, so another column cannot fit, while the cell can still be
    // split.
    QVERIFY(!CellOperationPossible(g, 1, CellOperation::InsertCol));
    QVERIFY(CellOperationPossible(g, 1, CellOperation::SplitVert));
    QVERIFY(!CellOperationPossible(g, 9, CellOperation::InsertRow));
}

void TestEditorMarkup::cellPlans()
{
    // 1 2 2
    // 3 4 5
    CellGrid g;
    QVERIFY(g.build({{{1, 1, 1}, {2, 1, 2}}, {{3, 1, 1}, {4, 1, 1}, {5, 1, 1}}}));
    // Cell 1 takes over the two columns of cell 2: its span becomes 1 + 2 = 3, and then the cell
    // at row 0, index 1, which is cell 2, is deleted.
    const CellPlan merge = PlanCellOperation(g, 1, CellOperation::MergeRight);
    QCOMPARE(merge.edits.size(), 3);
    QCOMPARE(merge.edits[1].kind, CellEdit::SetColSpan);
    QCOMPARE(merge.edits[1].colSpan, 3);
    QCOMPARE(merge.edits[2].kind, CellEdit::DeleteCell);
    QCOMPARE(merge.edits[2].row, 0);
    QCOMPARE(merge.edits[2].index, 1);
    QVERIFY(merge.selectText);
    // Cell 4 is one column wide and cell 2 above it two, so they cannot merge and the plan is
    // empty.
    QVERIFY(PlanCellOperation(g, 4, CellOperation::MergeTop).isEmpty());
    // The new row takes a cell under each cell of the row.
    const CellPlan row = PlanCellOperation(g, 1, CellOperation::InsertRow);
    // One edit makes the row at position 1 and two fill it; the second new cell copies the column
    // span of 2 from cell 2. That also shows that the merge plan above left the grid untouched, as
    // a plan only describes edits.
    QCOMPARE(row.edits.size(), 3);
    QCOMPARE(row.edits[0].kind, CellEdit::InsertRow);
    QCOMPARE(row.edits[0].row, 1);
    QCOMPARE(row.edits[2].index, 1);
    QCOMPARE(row.edits[2].colSpan, 2);
    QCOMPARE(row.current, 1);
}

void TestEditorMarkup::styleValues()
{
    // 153 is 99 in hexadecimal and 51 is 33. In the next case the alpha part is dropped and single
    // digits are padded to two.
    QCOMPARE(CssColorText(QStringLiteral("rgb(153, 51, 0)")), QStringLiteral("#993300"));
    QCOMPARE(CssColorText(QStringLiteral("rgba(1,2,3,0.5)")), QStringLiteral("#010203"));
    QCOMPARE(CssColorText(QStringLiteral("red")), QStringLiteral("red"));
    QCOMPARE(CssUrlPath(QStringLiteral("url(\"files/a b.png\")")), QStringLiteral("files/a b.png"));
    QCOMPARE(CssUrlPath(QStringLiteral("url(x.png)")), QStringLiteral("x.png"));
    QCOMPARE(CssUrlPath(QStringLiteral("NONE")), QString());
    // The keyword is written in lower case and without url(), while an empty path stays empty
    // instead of becoming "none".
    QCOMPARE(CssUrlValue(QStringLiteral("None")), QStringLiteral("none"));
    QCOMPARE(CssUrlValue(QString()), QString());
    // The quote inside the path gets a backslash, and reading the value back removes it. The
    // bracket after that quote must not end the url().
    QCOMPARE(CssUrlValue(QStringLiteral("a\").b")), QStringLiteral("url(\"a\\\").b\")"));
    QCOMPARE(CssUrlPath(CssUrlValue(QStringLiteral("a\").b"))), QStringLiteral("a\").b"));
    TextDecorations d = ParseTextDecoration(QStringLiteral("line-through underline solid rgb(0, 0, 0)"));
    QVERIFY(d.underline && d.lineThrough && !d.overline && !d.blink && !d.none);
    // The output order is fixed, underline before line-through, whatever the order in the input;
    // the line style and colour are ignored.
    QCOMPARE(TextDecorationValue(d), QStringLiteral("underline line-through"));
    d = {};
    QCOMPARE(TextDecorationValue(d), QString());
    d.none = true;
    QCOMPARE(TextDecorationValue(d), QStringLiteral("none"));
    // none is still set here, yet blink alone is written: the keyword appears only when no other
    // decoration is chosen.
    d.blink = true;
    QCOMPARE(TextDecorationValue(d), QStringLiteral("blink"));
}

// The guiless main creates a QCoreApplication, so the test runs without a display; code that needs
// widgets would not work under it.
QTEST_GUILESS_MAIN(TestEditorMarkup)

#include "tst_editormarkup.moc"
