/*
 * Checks how XML language files reach the program's windows: captions and message texts, the font,
 * colour and row look of grids, and the message boxes built from the loaded texts. Most tests copy
 * fixture files into a temporary program folder, build a window whose captions are placeholders,
 * call LoadLanguageSet and compare the widgets, the message list and the boxes that ModalLayer
 * recorded. Files are found by the window's object name, so that name and the name of the copied
 * fixture have to agree. Program folder, Windows version and box answers are global state, set
 * before a test and put back after it. The shipped-file tests at the end point the same calls at
 * the real language folder instead.
 */
#include "TestSupport.h"

#include "platform/ui/ColorText.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/RadioGroup.h"
#include "shell/GridStyles.h"
#include "shell/LanguageFrame.h"
#include "shell/LanguageSet.h"
#include "shell/PlatformProbes.h"
#include "shell/ProgramPaths.h"
#include "shell/TFAbout.h"
#include "shell/TFErrorReport.h"
#include "shell/TFFormDesign.h"
#include "shell/TFWindowCloseType.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Doubles as the folder name below Language/ in the temporary program folder and as the language
// handed to LoadLanguageSet; the two have to stay equal for the copied fixtures to be found.
const QString kLanguage = QStringLiteral("Test");

// A small window with one component for every entry type of the fixture file.
struct TestForm
{
    // Held by value and the root of ownership: the layout reparents what is added to it, and the
    // action, menu and dialogs get the window as parent. Destroying the form therefore frees them,
    // and the raw pointers below must not be deleted or used after that.
    QWidget window;
    QLabel *LCaption, *PInfo, *LKeepsLook, *LNick;
    QPushButton *BOk, *BBClose;
    QCheckBox *CBFlag;
    DBCheckBox *DBCBVisible;
    QRadioButton *RBOne;
    QGroupBox *GBBox;
    RadioGroup *RGMode;
    QTabWidget *tabs;
    QWidget *TSSecond;
    QLineEdit *LENick;
    QAction *ASave, *AOpen;
    QMenu *MIFile;
    DBComboBox *DBCBKind;
    QPlainTextEdit *MNotes;
    QFileDialog *SDExport, *ODImport;
    QTableWidget *VLEParams;
    DBGrid *DBStore;
    DBLookupComboBox *DBLBBrand;

    // The name becomes both object name and title. As object name it selects the language file; as
    // title it is the placeholder that shows whether a file has replaced it, as
    // missingFileShowsTheBoxAndLoadingGoesOn checks with FNoFile.
    explicit TestForm(const QString &name = QStringLiteral("FTest"))
    {
        window.setObjectName(name);
        window.setWindowTitle(name);
        auto *l = new QVBoxLayout(&window);
        // Takes the widget as auto so that the concrete pointer type comes back and can be
        // assigned straight to the member. The object name set here is what an entry can be
        // matched against; the layout call makes the window the owner.
        const auto add = [&](auto *w, const char *n) {
            w->setObjectName(QLatin1String(n));
            l->addWidget(w);
            return w;
        };
        // Captions start out equal to the component name. A test can then tell a translated widget
        // from an untouched one, as the broken-file test does when it expects PInfo to still read
        // "PInfo".
        LCaption = add(new QLabel(QStringLiteral("LCaption")), "LCaption");
        PInfo = add(new QLabel(QStringLiteral("PInfo")), "PInfo");
        LKeepsLook = add(new QLabel(QStringLiteral("LKeepsLook")), "LKeepsLook");
        BOk = add(new QPushButton(QStringLiteral("BOk")), "BOk");
        BBClose = add(new QPushButton(QStringLiteral("BBClose")), "BBClose");
        CBFlag = add(new QCheckBox(QStringLiteral("CBFlag")), "CBFlag");
        DBCBVisible = add(new DBCheckBox, "DBCBVisible");
        RBOne = add(new QRadioButton(QStringLiteral("RBOne")), "RBOne");
        GBBox = add(new QGroupBox(QStringLiteral("GBBox")), "GBBox");
        RGMode = add(new RadioGroup, "RGMode");
        tabs = add(new QTabWidget, "PCMain");
        // The first page gets no object name, so the page that can be found by name sits at index
        // 1 and a loader that just took the first tab would be noticed.
        tabs->addTab(new QWidget, QStringLiteral("TSFirst"));
        TSSecond = new QWidget;
        TSSecond->setObjectName(QStringLiteral("TSSecond"));
        tabs->addTab(TSSecond, QStringLiteral("TSSecond"));
        // Here object name and caption differ on purpose of the check: the label is called
        // LNickLabel, shows the name of the edit and is tied to it as its buddy. The test expects
        // the edit's caption, "Nick", to arrive in this label.
        LNick = add(new QLabel(QStringLiteral("LENick")), "LNickLabel");
        LENick = add(new QLineEdit, "LENick");
        LNick->setBuddy(LENick);
        ASave = new QAction(QStringLiteral("ASave"), &window);
        ASave->setObjectName(QStringLiteral("ASave"));
        MIFile = new QMenu(QStringLiteral("MIFile"), &window);
        MIFile->setObjectName(QStringLiteral("MIFile"));
        AOpen = MIFile->addAction(QStringLiteral("AOpen"));
        AOpen->setObjectName(QStringLiteral("AOpen"));
        DBCBKind = add(new DBComboBox, "DBCBKind");
        DBCBKind->setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // A selection other than the default 0, so the test can see that replacing the three items
        // by the texts from the file leaves the current index at 1.
        DBCBKind->setCurrentIndex(1);
        MNotes = add(new QPlainTextEdit, "MNotes");
        SDExport = new QFileDialog(&window);
        SDExport->setObjectName(QStringLiteral("SDExport"));
        ODImport = new QFileDialog(&window);
        ODImport->setObjectName(QStringLiteral("ODImport"));
        // A new table has two columns but no header items, so horizontalHeaderItem would return
        // null. The load has to create them, because the test reads their text without a null
        // check.
        VLEParams = add(new QTableWidget(0, 2), "VLEParams");
        DBStore = add(new DBGrid, "DBStore");
        // Tests address these columns by position: ID is 0, NAME 1, name 2, PRICE 3, MEAS 4 and
        // BRAND_NAME 5. Inserting a column shifts those indexes. The pair NAME and name differs in
        // case alone; after loading, column 1 still has the title NAME and column 2 has "Goods
        // name".
        DBStore->addColumn(QStringLiteral("ID"));
        DBStore->addColumn(QStringLiteral("NAME"));
        DBStore->addColumn(QStringLiteral("name")); // the last column of a field takes its entries
        DBStore->addColumn(QStringLiteral("PRICE"));
        DBStore->addColumn(QStringLiteral("MEAS"));
        DBGridColumn *brand = DBStore->addColumn(QStringLiteral("BRAND_NAME"));
        brand->setDropDownColumns({{QStringLiteral("NAME"), QStringLiteral("NAME"), 0},
                                   {QStringLiteral("COUNTRY"), QStringLiteral("COUNTRY"), 0}});
        DBLBBrand = add(new DBLookupComboBox, "DBLBBrand");
        DBLBBrand->setColumns({{QStringLiteral("NAME"), QString(), 0}, {QStringLiteral("POS"), QString(), 0}});
    }
};

// A frame placed in a window, with one radio button to translate. The file name goes to the base
// class while the object name is a parameter, so two frames with different object names can share
// FrameLocalFilter.xml.
class TestFrame : public LanguageFrame
{
public:
    explicit TestFrame(const QString &name, QWidget *parent) : LanguageFrame(QStringLiteral("FrameLocalFilter"), parent)
    {
        setObjectName(name);
        RBFilterAnd = new QRadioButton(QStringLiteral("RBFilterAnd"), this);
        RBFilterAnd->setObjectName(QStringLiteral("RBFilterAnd"));
    }
    QRadioButton *RBFilterAnd;
};

// Collects the texts of the recorded boxes in the order shown. Comparing the whole list checks the
// number of boxes as well as their wording, so an extra box fails the test too.
QStringList boxTexts()
{
    QStringList texts;
    for (const ModalLayer::ShownBox &b : ModalLayer::shownBoxes())
        texts << b.text;
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and for a slot with a _data
// partner once per row of its table. copyFixture is kept out of the slots section so that it isn't
// run as a test.
class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyEntryTypeReachesItsWidget();
    void messagesKeepFirstKeyAnyCaseAndLineBreaks();
    void brokenEntryStopsTheFileKeepingWhatCameBefore_data();
    void brokenEntryStopsTheFileKeepingWhatCameBefore();
    void missingFileShowsTheBoxAndLoadingGoesOn();
    void framesAppendTheirOwnMessages();
    void globalOptionsFillTheGridLook();
    void missingGlobalOptionsShowTheirBox();
    void colourTexts_data();
    void colourTexts();
    void fontStyles_data();
    void fontStyles();
    void specialRowsChain();
    void gridLookAppliesExceptToTag33();
    void langMessageBoxesAndCodes_data();
    void langMessageBoxesAndCodes();
    void langMessageMissingKeyShowsNothing();
    void formatPlaceholders_data();
    void formatPlaceholders();
    void shippedLanguageFilesLoadCleanly_data();
    void shippedLanguageFilesLoadCleanly();
    void shippedGlobalOptionsHoldEveryRowStyle_data();
    void shippedGlobalOptionsHoldEveryRowStyle();

private:
    // Copies a fixture into the test language's folder; with a second name it is stored under that
    // one, which lets a damaged file pose as the file of a form.
    void copyFixture(const QString &name, const QString &as = QString());

    // Shared by the whole run and deleted with the test object, so files left by one test would be
    // visible to the next if cleanup did not remove them.
    QTemporaryDir m_dir;
};

// Runs before each test and each data row. If the temporary folder could not be made, the QVERIFY
// fails and Qt Test skips the test body.
void TestLanguage::init()
{
    QVERIFY(m_dir.isValid());
    // Copying a file does not create folders, so the target path has to exist before copyFixture
    // is used.
    QDir(m_dir.path()).mkpath(QStringLiteral("Language/") + kLanguage);
    ProgramPaths::setProgramFolder(m_dir.path());
    // Answers and recorded boxes live in static state. Starting from empty lists is what allows
    // tests to compare the complete list of boxes or to claim that none was shown.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    ModalLayer::setAnswering(true);
}

// Runs after each test and data row, also when the test has failed and returned early, so
// restoring global state belongs here and not at the end of a test body.
void TestLanguage::cleanup()
{
    ModalLayer::setAnswering(false);
    ModalLayer::clearAnswers();
    ProgramPaths::setProgramFolder(QString());
    // Undoes the version 5 that globalOptionsFillTheGridLook sets. Left in place, a later load of
    // the main window would read the XP section, which has no special rows in the fixture.
    PlatformProbes::setWindowsMajorVersion(0);
    // Clears the copied files because some tests depend on a file being absent;
    // missingGlobalOptionsShowTheirBox, for example, would find the GlobalOptions of the test
    // before it.
    QDir(m_dir.path() + QStringLiteral("/Language/") + kLanguage).removeRecursively();
    QDir(m_dir.path()).mkpath(QStringLiteral("Language/") + kLanguage);
}

// An empty second name means the fixture keeps its own. A failing QVERIFY in here marks the test
// as failed but returns to the caller, which goes on running.
void TestLanguage::copyFixture(const QString &name, const QString &as)
{
    const QString target = LanguageFileName(kLanguage, as.isEmpty() ? name : as);
    // QFile::copy refuses to overwrite an existing file, so an earlier copy is removed first. The
    // result is ignored since usually there is nothing to remove.
    QFile::remove(target);
    QVERIFY(QFile::copy(QStringLiteral(KSHOP_FIXTURES_DIR "/language/") + name + QStringLiteral(".xml"), target));
}

// Loads the full fixture once and checks one widget after another. The null in the context means
// that no grid options take part, so this covers texts alone.
void TestLanguage::everyEntryTypeReachesItsWidget()
{
    copyFixture(QStringLiteral("FTest"));
    TestForm f;
    // The list starts with an entry from elsewhere to prove that loading a window replaces its
    // messages; the last check of the test looks for it. Frames behave differently and append.
    QStringList messages{QStringLiteral("Old=emptied first")};
    LoadLanguageSet(&f.window, messages, {kLanguage, nullptr});

    // Checked first because a box means that loading stopped early, which would make the later
    // mismatches misleading. The box texts are printed on failure.
    QVERIFY2(ModalLayer::shownBoxes().isEmpty(), qPrintable(boxTexts().join(QLatin1Char('|'))));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Test window"));
    QCOMPARE(f.LCaption->text(), QStringLiteral("Label text")); // not the entries outside the first ELEMENT
    QCOMPARE(f.PInfo->text(), QStringLiteral("Panel text"));
    QCOMPARE(f.BOk->text(), QStringLiteral("&Accept"));
    QCOMPARE(f.BBClose->text(), QStringLiteral("Close"));
    QCOMPARE(f.CBFlag->text(), QStringLiteral("Flag"));
    QCOMPARE(f.DBCBVisible->text(), QStringLiteral("Visible"));
    QCOMPARE(f.RBOne->text(), QStringLiteral("One"));
    QCOMPARE(f.GBBox->title(), QStringLiteral("Group"));
    QCOMPARE(f.RGMode->title(), QStringLiteral("Mode"));
    QCOMPARE(f.RGMode->items(), (QStringList{QStringLiteral("Fast"), QStringLiteral("Slow")}));
    QCOMPARE(f.tabs->tabText(1), QStringLiteral("Second page"));
    QCOMPARE(f.LNick->text(), QStringLiteral("Nick"));
    QCOMPARE(f.ASave->text(), QStringLiteral("Save all"));
    // A single caption entry sets both the text and the tooltip of an action.
    QCOMPARE(f.ASave->toolTip(), QStringLiteral("Save all"));
    QCOMPARE(f.MIFile->title(), QStringLiteral("File"));
    QCOMPARE(f.AOpen->text(), QStringLiteral("Open..."));
    QCOMPARE(f.DBCBKind->items(),
             (QStringList{QStringLiteral("Goods"), QStringLiteral("Link"), QStringLiteral("Topic")}));
    QCOMPARE(f.DBCBKind->currentIndex(), 1);
    QCOMPARE(f.MNotes->toPlainText(), QStringLiteral("line one\nline two"));
    QCOMPARE(f.SDExport->windowTitle(), QStringLiteral("Export to file"));
    QCOMPARE(f.ODImport->windowTitle(), QStringLiteral("Import a file"));
    QCOMPARE(f.VLEParams->horizontalHeaderItem(0)->text(), QStringLiteral("Key"));
    QCOMPARE(f.VLEParams->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    QCOMPARE(f.DBStore->column(1)->title(), QStringLiteral("NAME"));
    QCOMPARE(f.DBStore->column(2)->title(), QStringLiteral("Goods name"));
    QCOMPARE(f.DBStore->column(3)->title(), QStringLiteral("Price"));
    QCOMPARE(f.DBStore->column(5)->dropDownColumns()[1].title, QStringLiteral("Country"));
    QCOMPARE(f.DBStore->column(4)->pickList(),
             (QStringList{QStringLiteral("pcs"), QStringLiteral("kg"), QStringLiteral("m")}));
    QCOMPARE(f.DBLBBrand->columns()[0].title, QStringLiteral("Brand"));
    QCOMPARE(f.LKeepsLook->text(), QStringLiteral("Own look"));
    QVERIFY(!messages.contains(QStringLiteral("Old=emptied first")));
}

// Follows message texts from the file to LangText and on to a box. Lookup ignores case, the first
// of two equal keys wins, and an unknown key gives an empty string, not an error.
void TestLanguage::messagesKeepFirstKeyAnyCaseAndLineBreaks()
{
    copyFixture(QStringLiteral("FTest"));
    TestForm f;
    QStringList messages;
    LoadLanguageSet(&f.window, messages, {kLanguage, nullptr});
    QCOMPARE(LangText(messages, QStringLiteral("TWICE")), QStringLiteral("first one"));
    QCOMPARE(LangText(messages, QStringLiteral("hello")), QStringLiteral("Hello, %s!"));
    // In the stored list a line break is a carriage return. LangMessage turns it into a line feed
    // for the box, so "first\rsecond" here becomes "first\nsecond" below.
    QCOMPARE(LangText(messages, QStringLiteral("TwoLines")), QStringLiteral("first\rsecond"));
    QCOMPARE(LangText(messages, QStringLiteral("NoSuchKey")), QString());

    // Answers are queued before the call that shows the box, and LangMessage returns the queued
    // one: IdOk comes back as 1.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QCOMPARE(LangMessage(messages, QStringLiteral("twolines"), {}, QStringLiteral("Caption"), 64), 1);
    const ModalLayer::ShownBox box = ModalLayer::shownBoxes().last();
    // The box records the key as the caller spelled it, not as the file does: "twolines", although
    // the text was found under another spelling.
    QCOMPARE(box.key, QStringLiteral("twolines"));
    QCOMPARE(box.text, QStringLiteral("first\nsecond"));
    QCOMPARE(box.title, QStringLiteral("Caption"));
}

void TestLanguage::brokenEntryStopsTheFileKeepingWhatCameBefore_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("entry naming no column") << QStringLiteral("FBroken");
    QTest::newRow("file broken off") << QStringLiteral("FTruncated");
}

// Checks that a damaged window file is applied up to the damage: LCaption and the message Early
// arrive, PInfo and Late do not. This holds for the cut-off file too, so the loader can't simply
// reject a document that fails to parse as a whole.
void TestLanguage::brokenEntryStopsTheFileKeepingWhatCameBefore()
{
    QFETCH(QString, fixture);
    // Stored as FTest because the form keeps that object name; the error text accordingly names
    // FTest and not the fixture.
    copyFixture(fixture, QStringLiteral("FTest"));
    TestForm f;
    QStringList messages;
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    LoadLanguageSet(&f.window, messages, {kLanguage, nullptr});

    QCOMPARE(boxTexts(), QStringList{QStringLiteral("Can't load language set for form \"FTest\"!")});
    QCOMPARE(ModalLayer::shownBoxes().first().title, QStringLiteral("Error"));
    QCOMPARE(ModalLayer::shownBoxes().first().style, 16);
    QCOMPARE(f.LCaption->text(), QStringLiteral("Before"));
    QCOMPARE(f.PInfo->text(), QStringLiteral("PInfo")); // the placeholder caption stays
    QCOMPARE(LangText(messages, QStringLiteral("Early")), QStringLiteral("kept"));
    QCOMPARE(LangText(messages, QStringLiteral("Late")), QString());
}

// The window has no file of its own but contains a frame that has one. One queued answer is
// enough, since the frame's file loads without a box, and the comparison of the list confirms that
// there was exactly one.
void TestLanguage::missingFileShowsTheBoxAndLoadingGoesOn()
{
    copyFixture(QStringLiteral("FrameLocalFilter"));
    TestForm f(QStringLiteral("FNoFile"));
    auto *frame = new TestFrame(QStringLiteral("FrameLocalFilter"), &f.window);
    QStringList messages;
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    LoadLanguageSet(&f.window, messages, {kLanguage, nullptr});
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("Can't load language set for form \"FNoFile\"!")});
    QCOMPARE(f.window.windowTitle(), QStringLiteral("FNoFile"));
    QVERIFY(messages.isEmpty());
    // The frames are still loaded after the window's file failed.
    QCOMPARE(frame->RBFilterAnd->text(), QStringLiteral("All conditions"));
}

// Two frames use the same file, and each gets the texts in its own LangMessages. They are not
// mixed into the window's list, where FrameText stays unknown.
void TestLanguage::framesAppendTheirOwnMessages()
{
    copyFixture(QStringLiteral("FTest"));
    copyFixture(QStringLiteral("FrameLocalFilter"));
    TestForm f;
    auto *first = new TestFrame(QStringLiteral("FrameLocalFilter"), &f.window);
    auto *second = new TestFrame(QStringLiteral("FrameLocalFilter2"), &f.window);
    // Put in before loading to show that a frame's list is added to, in contrast to the window's
    // list, which is emptied.
    first->LangMessages << QStringLiteral("Own=kept");
    QStringList messages;
    LoadLanguageSet(&f.window, messages, {kLanguage, nullptr});
    QVERIFY(ModalLayer::shownBoxes().isEmpty());
    for (TestFrame *frame : {first, second}) {
        QCOMPARE(LangText(frame->LangMessages, QStringLiteral("FrameText")), QStringLiteral("frame\rtext"));
        QCOMPARE(frame->RBFilterAnd->text(), QStringLiteral("All conditions"));
    }
    QCOMPARE(LangText(first->LangMessages, QStringLiteral("Own")), QStringLiteral("kept"));
    QCOMPARE(LangText(messages, QStringLiteral("FrameText")), QString());

    // A frame whose file is missing names the file in its box.
    QFile::remove(LanguageFileName(kLanguage, QStringLiteral("FrameLocalFilter")));
    // Two frames, two failed loads, two boxes, so two answers. Both boxes name
    // FrameLocalFilter.xml, although the second frame's object name is FrameLocalFilter2.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    LoadLanguageSet(&f.window, messages, {kLanguage, nullptr});
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("Can't load language set for form \"FrameLocalFilter.xml\"!"),
                                      QStringLiteral("Can't load language set for form \"FrameLocalFilter.xml\"!")}));
}

// Loading a window called FMain with an options pointer also reads GlobalOptions and fills the
// structure. Colours are kept as the text found in the file; turning them into a QColor is left to
// ColorText.
void TestLanguage::globalOptionsFillTheGridLook()
{
    copyFixture(QStringLiteral("GlobalOptions"));
    copyFixture(QStringLiteral("FMain"));
    QWidget main;
    main.setObjectName(QStringLiteral("FMain"));
    QStringList messages;
    TDBGridSetupOptions options;
    LoadLanguageSet(&main, messages, {kLanguage, &options});
    QVERIFY(ModalLayer::shownBoxes().isEmpty());
    QCOMPARE(options.Color, QStringLiteral("clWindow"));
    QCOMPARE(options.EvenRowColor, QStringLiteral("$00EEEEEE"));
    QCOMPARE(options.FooterColor, QStringLiteral("12632256"));
    QCOMPARE(options.Font.Name, QStringLiteral("DejaVu Sans"));
    QCOMPARE(options.Font.Size, 11);
    QCOMPARE(options.Font.Color, QStringLiteral("clNavy"));
    QCOMPARE(options.TitleFont.Style, QStringLiteral("fsBold"));
    QCOMPARE(options.TitleFont.Size, 0);
    QCOMPARE(options.RowHeight, 22);
    QCOMPARE(options.TitleHeight, 0);
    QCOMPARE(options.SpecialRows.size(), 4);
    QCOMPARE(options.SpecialRows[0].Name, QStringLiteral("GoodsStatuskAbsent"));
    QCOMPARE(options.SpecialRows[2].Background, QStringLiteral("$00D7FFFF"));
    QVERIFY(!LangText(messages, QStringLiteral("FormCloseHow")).isEmpty());

    // Before Vista the XP section is read.
    PlatformProbes::setWindowsMajorVersion(5);
    // The same structure is passed again, still holding the values of the first load. That
    // SpecialRows ends up empty shows that the options are replaced and not merged.
    LoadLanguageSet(&main, messages, {kLanguage, &options});
    QCOMPARE(options.Color, QStringLiteral("clYellow"));
    QCOMPARE(options.RowHeight, 17);
    QVERIFY(options.SpecialRows.isEmpty());

    // Only the main window reads the file.
    QWidget other;
    // The name begins with FMain, so matching by prefix would be caught. No language file exists
    // for it, hence the queued answer for the box about the missing form file.
    other.setObjectName(QStringLiteral("FMainOther"));
    TDBGridSetupOptions untouched;
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    LoadLanguageSet(&other, messages, {kLanguage, &untouched});
    QVERIFY(untouched.Color.isEmpty());
}

// Failing global options must not keep the window from being loaded: after the box the messages of
// FMain are still there, and the options stay empty.
void TestLanguage::missingGlobalOptionsShowTheirBox()
{
    copyFixture(QStringLiteral("FMain"));
    QWidget main;
    main.setObjectName(QStringLiteral("FMain"));
    QStringList messages;
    TDBGridSetupOptions options;
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    LoadLanguageSet(&main, messages, {kLanguage, &options});
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("Can't load global options from \"GlobalOptions.xml\"!")});
    QVERIFY(options.Color.isEmpty());
    QVERIFY(!LangText(messages, QStringLiteral("FormCloseHow")).isEmpty());

    // A broken file is the same as a missing one.
    QFile broken(LanguageFileName(kLanguage, QStringLiteral("GlobalOptions")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Cut off after a complete Color element. Unlike a window's file, which is applied up to the
    // break, nothing may be taken from this one: Color has to stay empty and not become clRed.
    broken.write("<OPTIONS><ThemeVista><GridOptions><Color>clRed</Color>");
    broken.close();
    // Drops the box of the first load, so that the size of 1 below counts the second load alone.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    LoadLanguageSet(&main, messages, {kLanguage, &options});
    QCOMPARE(ModalLayer::shownBoxes().size(), 1);
    QVERIFY(options.Color.isEmpty());
}

// Table of colour texts. An invalid QColor stands for "no colour". System colours are compared
// with the application's palette, not with fixed values, because they depend on the desktop.
void TestLanguage::colourTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    const QColor none;
    QTest::newRow("constant") << "clNavy" << QColor(0, 0, 0x80);
    QTest::newRow("constant in other case") << "CLRED" << QColor(255, 0, 0);
    QTest::newRow("decimal is red lowest") << "255" << QColor(255, 0, 0);
    // Numbers hold red in the lowest byte and blue in the third: 16711680 is $FF0000, so blue is
    // 255. In the next row $00FF8000 splits into blue FF, green 80 and red 00.
    QTest::newRow("decimal blue") << "16711680" << QColor(0, 0, 255);
    QTest::newRow("hex blue-green-red") << "$00FF8000" << QColor(0, 0x80, 0xFF);
    QTest::newRow("hex short") << "$FF" << QColor(255, 0, 0);
    QTest::newRow("system constant") << "clWindow" << QApplication::palette().color(QPalette::Base);
    // As a 32-bit value -16777211 is $FF000005. The low byte 5 picks the system colour, the same
    // one that clWindow and $80000005 give, while $FF00000F picks number 15.
    QTest::newRow("system colour as number") << "-16777211" << QApplication::palette().color(QPalette::Base);
    QTest::newRow("system colour as hex") << "$FF00000F" << QApplication::palette().color(QPalette::Button);
    QTest::newRow("older system colour") << "$80000005" << QApplication::palette().color(QPalette::Base);
    QTest::newRow("clNone") << "clNone" << none;
    QTest::newRow("clNone as number") << "$1FFFFFFF" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("word") << "navy" << none;
    QTest::newRow("broken hex") << "$00GG0000" << none;
}

void TestLanguage::colourTexts()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    QCOMPARE(ColorText::toColor(text), expected);
}

// Style names are searched for as parts of the text, with case taken into account. Brackets,
// commas and order therefore don't matter and "xfsBoldish" counts as bold, but "FSBOLD" does not.
void TestLanguage::fontStyles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");
    QTest::newRow("none") << "" << false << false << false << false;
    QTest::newRow("bold") << "fsBold" << true << false << false << false;
    QTest::newRow("bold and italic") << "[fsBold,fsItalic]" << true << true << false << false;
    QTest::newRow("inside a longer word") << "xfsBoldish" << true << false << false << false;
    QTest::newRow("all four") << "fsStrikeOut fsUnderline fsItalic fsBold" << true << true << true << true;
    QTest::newRow("other case is no style") << "FSBOLD" << false << false << false << false;
}

void TestLanguage::fontStyles()
{
    QFETCH(QString, style);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strikeOut);
    QFont font;
    // An unusual colour as a marker: the style has an empty colour text, so ApplyMyFont has to
    // leave this value as it was. Empty name and size 0 likewise leave family and size alone.
    QColor color(1, 2, 3);
    ApplyMyFont(font, color, TMyFont{QString(), 0, QString(), style});
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
    QCOMPARE(font.strikeOut(), strikeOut);
    QCOMPARE(color, QColor(1, 2, 3));

    // Styles only add: an italic font stays italic under a bold style.
    QFont italicFont;
    italicFont.setItalic(true);
    ApplyMyFont(italicFont, color, TMyFont{QString(), 0, QString(), style});
    QVERIFY(italicFont.italic());
}

// Goes from an empty font element to several row styles applied one after the other. The order of
// the calls matters, since font, fontColor and background carry over and each check builds on the
// styles before it.
void TestLanguage::specialRowsChain()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<Font/>")));
    // Filled with values beforehand, so the test sees that ReadMyFont resets attributes missing
    // from the element to empty and 0 and doesn't leave old ones standing.
    TMyFont empty{QStringLiteral("x"), 5, QStringLiteral("y"), QStringLiteral("z")};
    ReadMyFont(doc.documentElement(), empty);
    QCOMPARE(empty.Name, QString());
    QCOMPARE(empty.Size, 0);
    QFont f(QStringLiteral("DejaVu Sans"), 10);
    QColor c(Qt::black);
    const QFont before = f;
    ApplyMyFont(f, c, empty); // a font element without attributes changes nothing
    QCOMPARE(f, before);
    QCOMPARE(c, QColor(Qt::black));

    copyFixture(QStringLiteral("GlobalOptions"));
    TDBGridSetupOptions options;
    QVERIFY(ReadGridOptions(LanguageFileName(kLanguage, QStringLiteral("GlobalOptions")), true, options));
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    QColor fontColor(Qt::black), background(Qt::white);
    // An unknown style name is no error: font, text colour and background stay as they were passed
    // in.
    ApplySpecialRow(font, fontColor, background, QStringLiteral("NoSuchStyle"), options);
    QCOMPARE(font, QFont(QStringLiteral("DejaVu Sans"), 10));
    QCOMPARE(fontColor, QColor(Qt::black));
    QCOMPARE(background, QColor(Qt::white));

    ApplySpecialRow(font, fontColor, background, QStringLiteral("GoodsStatuskAbsent"), options);
    QCOMPARE(fontColor, QColor(0x80, 0x80, 0x80));
    QCOMPARE(background, QColor(0xF0, 0xF0, 0xF0));
    // A style without background keeps the one before it and adds its font.
    ApplySpecialRow(font, fontColor, background, QStringLiteral("NoVisible"), options);
    QCOMPARE(background, QColor(0xF0, 0xF0, 0xF0));
    QVERIFY(font.italic());
    QCOMPARE(fontColor, QColor(0x80, 0x80, 0x80));
    // The first of two styles of one name wins; the name is matched exactly.
    ApplySpecialRow(font, fontColor, background, QStringLiteral("WasUpdate"), options);
    // Later styles override colours but add to the font: the text turns from grey to navy, while
    // bold joins the italic left by NoVisible.
    QCOMPARE(fontColor, QColor(0, 0, 0x80));
    QCOMPARE(background, QColor(0xFF, 0xFF, 0xD7));
    QVERIFY(font.bold() && font.italic());
    const QColor kept = background;
    ApplySpecialRow(font, fontColor, background, QStringLiteral("wasupdate"), options);
    QCOMPARE(background, kept);
}

// Loads FTest with options that were read beforehand. The window isn't FMain, so LoadLanguageSet
// applies the given options to grids and edits without reading the file itself. Components with
// the property tag set to 33 keep their own look.
void TestLanguage::gridLookAppliesExceptToTag33()
{
    copyFixture(QStringLiteral("GlobalOptions"));
    copyFixture(QStringLiteral("FTest"));
    TDBGridSetupOptions options;
    QVERIFY(ReadGridOptions(LanguageFileName(kLanguage, QStringLiteral("GlobalOptions")), true, options));
    TestForm f;
    auto *own = new DBGrid(&f.window);
    own->setObjectName(QStringLiteral("DBOwn"));
    own->setProperty("tag", 33);
    own->addColumn(QStringLiteral("NAME"));
    auto *edit = new DBEdit(&f.window);
    edit->setObjectName(QStringLiteral("DBEName"));
    f.LKeepsLook->setProperty("tag", 33);
    // Taken before loading, as the comparison below needs the font the grid had on its own.
    const QFont ownFont = own->cellFont();
    QStringList messages;
    LoadLanguageSet(&f.window, messages, {kLanguage, &options});

    QCOMPARE(f.DBStore->cellFont().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(f.DBStore->cellFont().pointSize(), 11);
    QVERIFY(f.DBStore->cellFont().italic());
    QCOMPARE(f.DBStore->cellFontColor(), QColor(0, 0, 0x80));
    QVERIFY(f.DBStore->titleFont().bold());
    QCOMPARE(f.DBStore->footerFontColor(), QColor(255, 0, 0));
    QVERIFY(f.DBStore->footerFont().underline());
    // The file gives the footer colour as 12632256, which is $C0C0C0; with three equal bytes, the
    // swapped order of red and blue makes no difference.
    QCOMPARE(f.DBStore->footerColor(), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(f.DBStore->rowHeight(), 22);
    // Applying the look also narrows what a grid lets the user do to copying. The grid with tag 33
    // is spared that as well and keeps EditAll.
    QCOMPARE(f.DBStore->editActions(), int(DBGrid::EditCopy));
    // Rows are indexed from 0 but counted from 1 for the colouring: index 0 is the first, odd row
    // and stays white, index 1 is the second and takes EvenRowColor.
    const DBGridCellParams odd = f.DBStore->cellParams(0, 0), even = f.DBStore->cellParams(1, 0);
    QCOMPARE(odd.background, QColor(Qt::white));
    QCOMPARE(even.background, QColor(0xEE, 0xEE, 0xEE));
    QCOMPARE(edit->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(0, 0, 0x80));

    QCOMPARE(own->cellFont(), ownFont);
    QCOMPARE(own->editActions(), int(DBGrid::EditAll));
    // Tag 33 keeps the look but not the caption placeholder.
    QCOMPARE(f.LKeepsLook->text(), QStringLiteral("Own look"));
}

void TestLanguage::langMessageBoxesAndCodes_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("answer");
    for (int flags : {16, 48, 64, 49, 65, 53, 20, 36, 52, 68, 35, 51}) {
        // The low four bits of the flags choose the set of buttons, and the answer is one fitting
        // that set: 53 & 15 is 5 and gives 4, 36 & 15 is 4 and gives 7, 35 & 15 is 3 and gives 2.
        const int buttons = flags & 0x0F;
        const int answer = buttons == 0 ? 1 : buttons == 1 ? 2 : buttons == 5 ? 4 : buttons == 3 ? 2 : 7;
        QTest::addRow("flags %d", flags) << flags << answer;
    }
}

// The flags have to arrive at the box unchanged and the queued answer has to come back as the
// return value, whatever the combination.
void TestLanguage::langMessageBoxesAndCodes()
{
    QFETCH(int, flags);
    QFETCH(int, answer);
    const QStringList messages{QStringLiteral("Markup=<b>not bold</b> %d rows of %s#13x"), QStringLiteral("Ask=Sure?")};
    ModalLayer::pushBoxAnswer(answer);
    QCOMPARE(LangMessage(messages, QStringLiteral("ASK"), {}, QStringLiteral("FTest"), flags), answer);
    const ModalLayer::ShownBox box = ModalLayer::shownBoxes().last();
    QCOMPARE(box.style, flags);
    QCOMPARE(box.key, QStringLiteral("ASK"));
    QCOMPARE(box.text, QStringLiteral("Sure?"));

    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    // The arguments fill %d and %s in order, 3 and then the text in tags. Tags and the sequence
    // #13 pass through as plain characters, both from the message and from an argument.
    LangMessage(messages, QStringLiteral("Markup"), {3, QStringLiteral("<i>all</i>")}, QStringLiteral("FTest"), flags);
    QCOMPARE(ModalLayer::shownBoxes().last().text, QStringLiteral("<b>not bold</b> 3 rows of <i>all</i>#13x"));
}

// Without a text there is no box, and the return value is 3. Callers have to expect that code next
// to those of the buttons. No answer is queued because none may be asked for.
void TestLanguage::langMessageMissingKeyShowsNothing()
{
    const QStringList messages{QStringLiteral("Known=text")};
    QCOMPARE(LangMessage(messages, QStringLiteral("Unknown"), {}, QStringLiteral("Caption"), 36), 3);
    QCOMPARE(LangMessage({}, QStringLiteral("Known"), {}, QStringLiteral("Caption"), 16), 3);
    QVERIFY(ModalLayer::shownBoxes().isEmpty());
}

void TestLanguage::formatPlaceholders_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in order") << "%s has %d rows" << QVariantList{QStringLiteral("T"), 5} << "T has 5 rows";
    // A placeholder left without an argument stays in the text as written. Surplus arguments, in
    // the row after next, are dropped silently.
    QTest::newRow("too few arguments") << "%s has %d rows" << QVariantList{QStringLiteral("T")} << "T has %d rows";
    QTest::newRow("no arguments") << "File %s!" << QVariantList{} << "File %s!";
    QTest::newRow("too many arguments") << "only %s" << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
                                        << "only a";
    QTest::newRow("percent") << "100%% of %s" << QVariantList{QStringLiteral("x")} << "100% of x";
    QTest::newRow("lone percent at the end") << "50%" << QVariantList{1} << "50%";
    // An unknown type letter is copied as it stands and uses up no argument, so "a" is still there
    // for the %s behind it.
    QTest::newRow("unknown type") << "%q %s" << QVariantList{QStringLiteral("a")} << "%q a";
    // Width 5 pads 42 on the left, the minus sign moves the padding of "ab" to the right, and
    // precision 3 fills 7 with zeros to 007.
    QTest::newRow("width and precision") << "[%5d|%-4s|%.3d]" << QVariantList{42, QStringLiteral("ab"), 7}
                                         << "[   42|ab  |007]";
    // 2.25 with one decimal is expected to round up to 2.3. The expected text comes from QLocale
    // because the decimal separator follows the locale of the machine.
    QTest::newRow("fixed") << "%.1f" << QVariantList{2.25} << QLocale().toString(2.3, 'f', 1);
    // Indexes before the colon count from 0, so %1 takes "b" and %0 takes "a".
    QTest::newRow("index") << "%1:s %0:s" << QVariantList{QStringLiteral("a"), QStringLiteral("b")} << "b a";
    QTest::newRow("number for text") << "%d" << QVariantList{QStringLiteral("abc")} << "abc";
    QTest::newRow("hex") << "%x" << QVariantList{255} << "FF";
    // The star takes its width from the arguments first: 4 is the width and 7 the number. With no
    // argument at all the placeholder stays as it is.
    QTest::newRow("star width") << "%*d" << QVariantList{4, 7} << "   7";
    QTest::newRow("star without argument") << "%*d" << QVariantList{} << "%*d";
}

void TestLanguage::formatPlaceholders()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(FormatMessage(format, args), expected);
}

void TestLanguage::shippedLanguageFilesLoadCleanly_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << QStringLiteral("Russian");
    QTest::newRow("English") << QStringLiteral("English");
}

// Loads the real files for a sample of windows. Exact wording is left free to change: the checks
// ask for a text that exists, or for a caption that differs from the component name.
void TestLanguage::shippedLanguageFilesLoadCleanly()
{
    QFETCH(QString, language);
    // Replaces the temporary folder set by init. cleanup deletes inside the temporary folder
    // alone, so the shipped files are not touched.
    ProgramPaths::setProgramFolder(testsupport::programFolder());
    QStringList messages;
    TDBGridSetupOptions options;
    // Holds a pointer to options, not a copy, so options has to outlive the context and the
    // windows created with it.
    const LanguageContext context{language, &options};
    QWidget main;
    main.setObjectName(QStringLiteral("FMain"));
    // The main window comes first, since its load is what fills options; the windows after it are
    // given the filled structure through the same context.
    LoadLanguageSet(&main, messages, context);
    QCOMPARE(LangText(messages, QStringLiteral("Charset")), QStringLiteral("UTF8"));
    QVERIFY(LangText(messages, QStringLiteral("FormCloseHow")).contains(QStringLiteral("%s")));
    QVERIFY(!options.SpecialRows.isEmpty());

    TFAbout about;
    LoadLanguageSet(&about, messages, context);
    QVERIFY(!LangText(messages, QStringLiteral("LoadApplication")).isEmpty());
    // This dialog and the two below get the context in the constructor and load their texts there,
    // so their state can be checked without a call to LoadLanguageSet.
    TFWindowCloseType close(context);
    QVERIFY(!LangText(close.LangMessages, QStringLiteral("Base")).isEmpty());
    QVERIFY(!LangText(close.LangMessages, QStringLiteral("UserFrame")).isEmpty());
    QVERIFY(close.findChild<QPushButton *>(QStringLiteral("BTimeOut"))->text() != QLatin1String("BTimeOut"));
    TFFormDesign design(context);
    // The English title may be identical to the built-in one, so a difference is demanded for the
    // other language only.
    QVERIFY(design.windowTitle() != QLatin1String("Table design") || language == QLatin1String("English"));
    TFErrorReport report(nullptr, context);
    QVERIFY(report.findChild<QLabel *>(QStringLiteral("LAdvice"))->text() != QLatin1String("LAdvice"));
    QVERIFY2(ModalLayer::shownBoxes().isEmpty(), qPrintable(boxTexts().join(QLatin1Char('|'))));

    // A second FMain, this time with a frame inside and without options, to check that the shipped
    // frame file reaches the radio button.
    QWidget host;
    host.setObjectName(QStringLiteral("FMain"));
    auto *frame = new TestFrame(QStringLiteral("FrameLocalFilter"), &host);
    LoadLanguageSet(&host, messages, {language, nullptr});
    QVERIFY(frame->RBFilterAnd->text() != QLatin1String("RBFilterAnd"));
    QVERIFY(ModalLayer::shownBoxes().isEmpty());
}

void TestLanguage::shippedGlobalOptionsHoldEveryRowStyle_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("vista");
    // Two languages with two sections give four rows, so a style missing from a single section is
    // reported by name.
    for (const char *language : {"Russian", "English"}) {
        QTest::addRow("%s Vista", language) << QString::fromLatin1(language) << true;
        QTest::addRow("%s XP", language) << QString::fromLatin1(language) << false;
    }
}

// Reads a section directly through the vista flag, without changing the Windows version. Style
// backgrounds need a lightness above 150 on Qt's scale of 0 to 255, which is the mean of the
// largest and smallest colour part: $00D7FFFF has (255 + 215) / 2 = 235.
void TestLanguage::shippedGlobalOptionsHoldEveryRowStyle()
{
    QFETCH(QString, language);
    QFETCH(bool, vista);
    ProgramPaths::setProgramFolder(testsupport::programFolder());
    TDBGridSetupOptions options;
    QVERIFY(ReadGridOptions(LanguageFileName(language, QStringLiteral("GlobalOptions")), vista, options));
    QStringList names;
    for (const TRowHighLight &r : options.SpecialRows) {
        names << r.Name;
        // Every colour the file names is one the conversion reads.
        QVERIFY2(r.Background.isEmpty() || ColorText::toColor(r.Background).isValid(), qPrintable(r.Name));
        QVERIFY2(r.Font.Color.isEmpty() || ColorText::toColor(r.Font.Color).isValid(), qPrintable(r.Name));
        // A background keeps black or the style's own text readable: not too dark.
        if (!r.Background.isEmpty())
            QVERIFY2(ColorText::toColor(r.Background).lightness() > 150, qPrintable(r.Name));
    }
    // Row styles are looked up by exact name and an unknown one is ignored without a message, so a
    // missing or differently spelled style would go unnoticed at run time. The spellings here have
    // to match the file letter for letter.
    for (const char *style : {"WasUpdate", "WillDelete", "HasntBase", "NoVisible", "ItsClann", "ItsRelate", "WasEdit",
                              "Atention", "NotUpdate", "FileBase", "FileDescr", "isPHP", "isHTML", "isCSS", "isJS",
                              "GoodsStatuskDefault", "GoodsStatuskAbsent"})
        QVERIFY2(names.contains(QLatin1String(style)), style);
    // An empty text converts to an invalid colour, so these five colours, unlike those of the row
    // styles, must be present in both sections.
    for (const QString &c :
         {options.Color, options.EvenRowColor, options.OddRowColor, options.FixedColor, options.FooterColor})
        QVERIFY(ColorText::toColor(c).isValid());
}

// Creates the QApplication that the widgets and palette lookups need, then runs the slots. The moc
// file is included after it because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
