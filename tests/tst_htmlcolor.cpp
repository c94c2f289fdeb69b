/*
 * Tests colour handling from text to screen: conversion between HTML texts and TColor values,
 * snapping to web-safe steps, the palettes and mouse handling of TMMColorBox, and the picker
 * dialog that PickEditColor() opens for a line edit. TColor values hold blue in the high byte and
 * red in the low one, so expected numbers look reversed next to their HTML texts. Dialog tests
 * queue answer functions in ModalLayer before they open anything; each function acts on its dialog
 * as a user would and returns the dialog's result. init() and cleanup() clear that shared queue
 * around every test.
 */
#include "content/colour/TFColorPicker.h"
#include "platform/ui/HtmlColor.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/TMMColorBox.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// HTML colour texts and names, the colour grid and the colour picker on the offscreen platform.
class TestHtmlColor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void htmlColorToColor_data();
    void htmlColorToColor();
    void hexToColor_data();
    void hexToColor();
    void colorToHex_data();
    void colorToHex();
    void webSafeSnapsEachChannel();
    void palettes();
    void gridSizeFollowsCellsAndPalette();
    void hoverAndPickOnTheGrid();
    void spacerColumnsCannotBePicked();
    void eyedropperPicksAScreenPixel();
    void pickerReturnsTheClickedColour();
    void pickerOpensAboveAnEditNearTheBottom();
    void abortedPickerLeavesTheEdit();
    void desktopColourDialogChoice();

private:
    // A grid as the picker has it.
    static void pickerLook(TMMColorBox &box);
    static QPoint cellCentre(const TMMColorBox &box, int column, int row);
};

// Runs before each test function and each data row. Answers and dialog names left by an earlier
// test would otherwise be taken for those of the next one.
void TestHtmlColor::init()
{
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    ModalLayer::setAnswering(true);
}

void TestHtmlColor::cleanup()
{
    ModalLayer::setAnswering(false);
    ModalLayer::clearAnswers();
}

// Web-safe mode matters for the expected values: a colour taken from the screen is snapped before
// it is reported.
void TestHtmlColor::pickerLook(TMMColorBox &box)
{
    box.setDotWidth(TMMColorBox::dwSmall);
    box.setColorsTyp(TMMColorBox::ctLinear);
    box.setWebSafe(true);
}

// Gives a point well inside the cell, away from the grid lines. With a pitch of 8, cell (3, 0)
// gives (28, 4).
QPoint TestHtmlColor::cellCentre(const TMMColorBox &box, int column, int row)
{
    return QPoint(column * box.pitch() + box.pitch() / 2, row * box.pitch() + box.pitch() / 2);
}

// This conversion has no error value: empty text gives white, and text it cannot read gives 0,
// which is also black.
void TestHtmlColor::htmlColorToColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("value");
    QTest::newRow("empty is white") << "" << 0xFFFFFFu;
    // Red comes first in the text but lies in the lowest byte of the number, so FF0000 becomes
    // 0x0000FF.
    QTest::newRow("#FF0000") << "#FF0000" << 0x0000FFu;
    QTest::newRow("without #") << "FF0000" << 0x0000FFu;
    QTest::newRow("lower-case digits") << "#a0b0c0" << 0xC0B0A0u;
    QTest::newRow("red") << "red" << 0x0000FFu;
    QTest::newRow("Red") << "Red" << 0x0000FFu;
    QTest::newRow("navy") << "NAVY" << 0x800000u;
    // Only the spelling with "e" is in the name list; the next row shows that "lightgray" falls
    // through to 0.
    QTest::newRow("lightgrey") << "lightgrey" << 0xD3D3D3u;
    QTest::newRow("lightgray is not listed") << "lightgray" << 0u;
    QTest::newRow("grey is not listed") << "grey" << 0u;
    QTest::newRow("short form") << "#f00" << 0u;
    QTest::newRow("transparent") << "transparent" << 0u;
    // Only the first six digits count: 12, 34 and 56 become red, green and blue, which makes
    // 0x563412.
    QTest::newRow("extra digits ignored") << "#12345678" << 0x563412u;
    QTest::newRow("not hexadecimal") << "#12345G" << 0u;
    // Each pair, such as "+1", would pass as a signed number in a lenient conversion, so the
    // digits have to be checked one by one.
    QTest::newRow("signs are no digits") << "#+1-2+3" << 0u;
}

void TestHtmlColor::htmlColorToColor()
{
    QFETCH(QString, text);
    QFETCH(uint, value);
    QCOMPARE(HTMLColorToColor(text), TColor(value));
}

// The strict counterpart: no colour names, and clNoneColor for text it cannot read, so a caller
// can tell a failure from black.
void TestHtmlColor::hexToColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("value");
    QTest::newRow("#FF0000") << "#FF0000" << 0x0000FFu;
    QTest::newRow("FF0000") << "FF0000" << 0x0000FFu;
    // Seven characters are accepted even without "#", and the seventh is ignored. "#FF00001" below
    // has eight and is refused.
    QTest::newRow("seven without #") << "1234567" << 0x563412u;
    QTest::newRow("F00") << "F00" << uint(clNoneColor);
    QTest::newRow("#FF00001") << "#FF00001" << uint(clNoneColor);
    QTest::newRow("red") << "red" << uint(clNoneColor);
    QTest::newRow("empty") << "" << uint(clNoneColor);
    QTest::newRow("not hexadecimal") << "#12345G" << uint(clNoneColor);
}

void TestHtmlColor::hexToColor()
{
    QFETCH(QString, text);
    QFETCH(uint, value);
    QCOMPARE(HexToColor(text), TColor(value));
}

// The prefix is put in front of a real colour only; the special values give an empty text without
// it.
void TestHtmlColor::colorToHex_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("text");
    QTest::newRow("red") << 0x0000FFu << "#"
                         << "#FF0000";
    QTest::newRow("no prefix") << 0xC0B0A0u << ""
                               << "A0B0C0";
    // The top byte 02 is a marker and not part of the colour. The rest reads blue 33, green 66,
    // red 99, hence #996633.
    QTest::newRow("palette-relative") << 0x02336699u << "#"
                                      << "#996633";
    QTest::newRow("none") << uint(clNoneColor) << "#"
                          << "";
    QTest::newRow("default") << uint(clDefaultColor) << "#"
                             << "";
    // A system colour depends on the running palette, so the expected text is taken from there.
    // QColor::name() gives small letters, hence toUpper().
    const QColor window = QApplication::palette().color(QPalette::Base);
    QTest::newRow("system window colour") << 0x80000005u << "#" << window.name().toUpper();
}

void TestHtmlColor::colorToHex()
{
    QFETCH(uint, value);
    QFETCH(QString, prefix);
    QFETCH(QString, text);
    QCOMPARE(ColorToHex(TColor(value), prefix), text);
}

void TestHtmlColor::webSafeSnapsEachChannel()
{
    // Red 200, green 100, blue 10 snap to 204, 102 and 0; 25 past a step stays down, 26 goes up.
    QCOMPARE(WebSafeColor(0x0A64C8), TColor(0x020066CC));
    // Channels move in steps of 51. 0x4C is 76, 25 past 51, and goes down to 0x33; 0x4D is 77 and
    // goes up to 102, which is 0x66. The mask drops the marker byte 02 seen above.
    QCOMPARE(WebSafeColor(0x4C4C4C) & 0xFFFFFF, TColor(0x333333));
    QCOMPARE(WebSafeColor(0x4D4D4D) & 0xFFFFFF, TColor(0x666666));
}

void TestHtmlColor::palettes()
{
    TMMColorBox box;
    // Cube: the first column, the spacers, the web-safe cube with red from 153 in the lower half.
    QCOMPARE(box.cellText(1, 6), QStringLiteral("FF0000"));
    QCOMPARE(box.cellText(0, 5), QStringLiteral("000000"));
    // Columns from 3 on form blocks of six. The second block has red 33, its third column green 66
    // and row 4 blue CC. In the lower half the third block has red FF, so (20, 7) is FFFF33.
    QCOMPARE(box.cellText(3 + 6 + 2, 4), QStringLiteral("3366CC"));
    QCOMPARE(box.cellText(3 + 12 + 5, 6 + 1), QStringLiteral("FFFF33"));
    // Black is also found in column 0, as (0, 5) shows, but the search answers (1, 0). A colour
    // outside the palette gives (-1, -1).
    QCOMPARE(box.locateColor(0), QPoint(1, 0));
    QCOMPARE(box.locateColor(HTMLColorToColor(QStringLiteral("#3366CC"))), QPoint(3 + 6 + 2, 4));
    QCOMPARE(box.locateColor(HTMLColorToColor(QStringLiteral("#123456"))), QPoint(-1, -1));
    // Linear: six blocks of six by six.
    box.setColorsTyp(TMMColorBox::ctLinear);
    QCOMPARE(box.cellText(3, 0), QStringLiteral("CCFFFF"));
    QCOMPARE(box.cellText(9 + 2, 6 + 3), QStringLiteral("999966"));
    QCOMPARE(box.cellText(20, 11), QStringLiteral("33FF00"));
    // Grey ramp over the whole matrix.
    box.setColorsTyp(TMMColorBox::ctGray);
    QCOMPARE(box.cellText(0, 0), QStringLiteral("FEFEFE"));
    QCOMPARE(box.cellText(20, 12), QStringLiteral("000000"));
    // The ramp goes down by one per cell from 254: cell (1, 1) is number 22, and 254 - 22 is 232,
    // or E8. The last cell is number 272, past the end of the ramp, and stays black.
    QCOMPARE(box.cellText(1, 1), QStringLiteral("E8E8E8"));
    // Mac: greys, the three ramps, then the cube from 000033 up; black after it.
    box.setColorsTyp(TMMColorBox::ctMacOS);
    // Counts cells row by row in lines of 21, so number 30 is column 9 of row 1.
    const auto at = [&box](int i) { return box.cellText(i % 21, i / 21); };
    QCOMPARE(at(2), QStringLiteral("333333"));
    QCOMPARE(at(10), QStringLiteral("FFFFFF"));
    QCOMPARE(at(12), QStringLiteral("000033"));
    QCOMPARE(at(30), QStringLiteral("00FF00"));
    QCOMPARE(at(40), QStringLiteral("FF0000"));
    // The cube starts at 000033 and not at black, so its 215 colours fill numbers 41 to 255 and
    // end with FFFFFF.
    QCOMPARE(at(41), QStringLiteral("000033"));
    QCOMPARE(at(255), QStringLiteral("FFFFFF"));
    QCOMPARE(at(256), QStringLiteral("000000"));
}

void TestHtmlColor::gridSizeFollowsCellsAndPalette()
{
    TMMColorBox box;
    pickerLook(box);
    // 21 columns and 12 rows of 8 pixels plus one closing pixel make 169 by 97. The grey ramp has
    // a row more, which makes the height 105.
    QCOMPARE(box.size(), QSize(169, 97));
    box.setColorsTyp(TMMColorBox::ctGray);
    QCOMPARE(box.size(), QSize(169, 105));
    box.setDotWidth(TMMColorBox::dwVerylarge);
    QCOMPARE(box.size(), QSize(21 * 16 + 1, 13 * 16 + 1));
    // Created after the earlier palette changes, so it counts just the switch from grey to cube.
    QSignalSpy changed(&box, &TMMColorBox::ONColorTypCanged);
    box.setColorsTyp(TMMColorBox::ctCube);
    QCOMPARE(changed.count(), 1);
    box.setZoom(TMMColorBox::zsFullSize);
    QCOMPARE(box.zoomFactor(), 12);
}

void TestHtmlColor::hoverAndPickOnTheGrid()
{
    TMMColorBox box;
    pickerLook(box);
    box.show();
    // Mouse events and screen positions are dependable only once the window is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy hovered(&box, &TMMColorBox::HoverColorChanged);
    QSignalSpy picked(&box, &TMMColorBox::SelectedColorChanged);
    QTest::mouseMove(&box, cellCentre(box, 3, 0));
    QVERIFY(hovered.count() >= 1);
    // The signal's second argument carries the "#", while SelectedHTMLColor() returns the digits
    // alone.
    QCOMPARE(hovered.last().at(1).toString(), QStringLiteral("#CCFFFF"));
    QCOMPARE(box.hoveredCell(), QPoint(3, 0));
    QTest::mouseClick(&box, Qt::LeftButton, {}, cellCentre(box, 15, 6));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().at(1).toString(), QStringLiteral("#3300FF"));
    QCOMPARE(box.selectedCell(), QPoint(15, 6));
    QCOMPARE(box.SelectedHTMLColor(), QStringLiteral("3300FF"));
    // The same colour again changes nothing.
    QTest::mouseClick(&box, Qt::LeftButton, {}, cellCentre(box, 15, 6));
    QCOMPARE(picked.count(), 1);
}

void TestHtmlColor::spacerColumnsCannotBePicked()
{
    TMMColorBox box;
    pickerLook(box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Starts on a real cell, so moving to a spacer has a hovered cell to clear. The spies come
    // afterwards and do not see this first move.
    QTest::mouseMove(&box, cellCentre(box, 3, 0));
    QSignalSpy hovered(&box, &TMMColorBox::HoverColorChanged);
    QSignalSpy picked(&box, &TMMColorBox::SelectedColorChanged);
    for (int column : {0, 2}) {
        QTest::mouseMove(&box, cellCentre(box, column, 4));
        // The hovered cell is cleared, yet no hover signal is sent, because a spacer has no colour
        // to report.
        QCOMPARE(box.hoveredCell(), QPoint(-1, -1));
        QTest::mouseClick(&box, Qt::LeftButton, {}, cellCentre(box, column, 4));
    }
    QCOMPARE(hovered.count(), 0);
    QCOMPARE(picked.count(), 0);
}

void TestHtmlColor::eyedropperPicksAScreenPixel()
{
    QWidget target;
    target.setAutoFillBackground(true);
    QPalette p = target.palette();
    p.setColor(QPalette::Window, QColor(200, 100, 10));
    target.setPalette(p);
    target.setGeometry(400, 300, 60, 60);
    target.show();
    TMMColorBox box;
    pickerLook(box);
    // Keeps the grid clear of the target window, which begins at (400, 300), so the pixel read at
    // (430, 330) belongs to the target.
    box.move(20, 20);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(TMMColorBox::screenPixel(QPoint(430, 330)), QColor(200, 100, 10));
    QSignalSpy picked(&box, &TMMColorBox::SelectedColorChanged);
    const QPoint outside = box.mapFromGlobal(QPoint(430, 330));
    // The press on a cell begins a drag and must not pick yet: a single pick is expected, and it
    // comes from the release outside the grid.
    QTest::mousePress(&box, Qt::LeftButton, {}, cellCentre(box, 5, 5));
    QTest::mouseMove(&box, outside);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, outside);
    QCOMPARE(picked.count(), 1);
    // Red 200, green 100 and blue 10 are snapped to CC, 66 and 00 because the grid is in web-safe
    // mode.
    QCOMPARE(picked.first().at(1).toString(), QStringLiteral("#CC6600"));
}

void TestHtmlColor::pickerReturnsTheClickedColour()
{
    QLineEdit edit;
    edit.setText(QStringLiteral("#FFFFFF"));
    edit.move(100, 100);
    edit.show();
    QString shownAtStart;
    // Runs in place of the dialog's own event loop, so it must be queued before PickEditColor().
    // The click on a cell sets the result that is then returned.
    ModalLayer::pushDialogAnswer([&shownAtStart](QDialog *d) {
        auto *picker = static_cast<TFColorPicker *>(d);
        shownAtStart = picker->colorBox()->SelectedHTMLColor();
        QTest::mouseClick(picker->colorBox(), Qt::LeftButton, {}, cellCentre(*picker->colorBox(), 9, 0));
        return d->result();
    });
    PickEditColor(&edit);
    // The picker opened with the edit's own colour already selected.
    QCOMPARE(shownAtStart, QStringLiteral("FFFFFF"));
    QCOMPARE(edit.text(), QStringLiteral("#66FF00"));
    // The edit shows the chosen colour as its background, with black text on this light green.
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(0x66, 0xFF, 0x00));
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FColorPicker")});
}

void TestHtmlColor::pickerOpensAboveAnEditNearTheBottom()
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QLineEdit edit;
    // Leaves about 20 pixels below the edit, too few for the picker's grid, so the dialog has to
    // open upwards.
    edit.setGeometry(50, work.bottom() - 40, 120, 20);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QRect shown;
    ModalLayer::pushDialogAnswer([&shown](QDialog *d) {
        shown = d->geometry();
        return int(QDialog::Rejected);
    });
    PickEditColor(&edit);
    const QPoint corner = edit.mapToGlobal(QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. The
    // dialog ends 2 pixels above the edit and starts 2 pixels to its left.
    QCOMPARE(shown.bottom() + 1, corner.y() - 2);
    QCOMPARE(shown.left(), corner.x() - 2);

    // Now there is room below: with the edit's corner at y = 100 and a height of 20, the dialog's
    // top is at 118.
    edit.move(50, 100);
    ModalLayer::pushDialogAnswer([&shown](QDialog *d) {
        shown = d->geometry();
        return int(QDialog::Rejected);
    });
    PickEditColor(&edit);
    QCOMPARE(shown.top(), edit.mapToGlobal(QPoint(0, 0)).y() - 2 + edit.height());
}

void TestHtmlColor::abortedPickerLeavesTheEdit()
{
    QLineEdit edit;
    edit.setText(QStringLiteral("#123456"));
    QPalette before = edit.palette();
    edit.show();
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        auto *picker = static_cast<TFColorPicker *>(d);
        // Hovers over a colour first, so the test also shows that hovering alone does not reach
        // the edit.
        QTest::mouseMove(picker->colorBox(), cellCentre(*picker->colorBox(), 4, 4));
        picker->findChild<QAction *>(QStringLiteral("AColorAbort"))->trigger();
        return d->result();
    });
    PickEditColor(&edit);
    // The dialog object is still there after closing, so its result can be read through the global
    // pointer.
    QCOMPARE(FColorPicker->result(), int(ModalLayer::IdAbort));
    QCOMPARE(edit.text(), QStringLiteral("#123456"));
    QCOMPARE(edit.palette().color(QPalette::Base), before.color(QPalette::Base));
}

void TestHtmlColor::desktopColourDialogChoice()
{
    QLineEdit edit;
    edit.show();
    // Answers are used in the order they are queued: this one goes to the picker, and the action
    // it triggers opens the colour dialog, which takes the second answer while the first is still
    // running.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QAction *>(QStringLiteral("AColorDialog"))->trigger();
        return d->result();
    });
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        static_cast<QColorDialog *>(d)->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    });
    PickEditColor(&edit);
    // The colour arrives exactly as chosen; snapped to web-safe steps it would have been #003366.
    QCOMPARE(edit.text(), QStringLiteral("#123456"));
    QCOMPARE(ModalLayer::shownDialogs(), (QStringList{QStringLiteral("FColorPicker"), QStringLiteral("ColorDialog")}));
}

QTEST_MAIN(TestHtmlColor)
#include "tst_htmlcolor.moc"
