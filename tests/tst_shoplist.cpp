/*
 * Exercises the shop list file, the dialog that edits it and the folder chooser by pressing their
 * real widgets. Each test first creates a ProgramFixture, whose folder is where ProgramPaths finds
 * ShopList.ini, then writes that file if it needs one. Dialog tests go through run(), which queues
 * the test's steps as a dialog answer and then executes the dialog, so the steps act on live rows
 * and buttons. Results are read back from the dialog object and from the file on disk.
 */
#include "ProgramFixture.h"

#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopList.h"
#include "shell/TFDBSelect.h"
#include "shell/TFFolder.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

class TestShopList : public QObject
{
    Q_OBJECT
private slots:
    void readAndWriteTheFile();
    void emptyListOffersTheTestShop();
    void showPreselectsTheCurrentShopAndAddsSlashes();
    void addDeleteAndOk();
    void okOnAMissingFolderStaysOpen();
    void nameWithEqualsIsRefused();
    void cancelKeepsTheFolderAndWritesNothing();
    void movedRowsAreWrittenInTheirOrder();
    void addAfterAMoveGoesAboveTheCurrentRow();
    void folderButtonTakesTheChosenFolder();
    void newFolder();

private:
    // Shows the dialog as the program does and lets the test act inside it.
    int run(TFDBSelect &d, const std::function<void(TFDBSelect &)> &act);
    // Searches the whole widget tree by object name. findChild gives null for an unknown name and
    // the callers click the result directly, so the name must match exactly.
    QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(QString::fromLatin1(name)); }
};

int TestShopList::run(TFDBSelect &d, const std::function<void(TFDBSelect &)> &act)
{
    // Queued before execDialog, which runs it while the dialog is open. The steps in act must
    // close the dialog themselves, by a button, a key or reject(), since the value handed back is
    // just the result they left in d.
    ModalLayer::pushDialogAnswer([&](QDialog *) {
        act(d);
        return d.result();
    });
    return ModalLayer::execDialog(&d);
}

void TestShopList::readAndWriteTheFile()
{
    ProgramFixture f;
    // Mixed line endings, a line without "=" and an empty line: the empty one is dropped, the
    // other three become entries.
    f.writeFile(QStringLiteral("ShopList.ini"), "One=/a/b\r\nTwo=/c=d/\nbare line\r\n\r\n");
    bool ok = false;
    const QList<ShopEntry> shops = ShopList::read(ProgramPaths::shopListFile(), &ok);
    QVERIFY(ok);
    QCOMPARE(shops.size(), 3);
    QCOMPARE(shops[1].name, QStringLiteral("Two"));
    QCOMPARE(shops[1].folder, QStringLiteral("/c=d/")); // the name ends at the first "="
    QCOMPARE(shops[2].folder, QString());
    // The lookup ignores a closing slash: the file says /a/b, the question is /a/b/.
    QCOMPARE(ShopList::nameOfFolder(shops, QStringLiteral("/a/b/")), QStringLiteral("One"));
    // The second line came in with a bare line feed and goes out with CR LF, so writing evens out
    // the line endings.
    QVERIFY(ShopList::write(ProgramPaths::shopListFile(), shops.mid(0, 2)));
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")), QStringLiteral("One=/a/b\r\nTwo=/c=d/\r\n"));
    // ok is still true from the first read, so this also proves that a missing file sets it to
    // false.
    ShopList::read(f.folder() + QStringLiteral("none.ini"), &ok);
    QVERIFY(!ok);
    // Such a name could not be read back: "a=b" with folder /x gives the line "a=b=/x", which
    // splits into name "a" and folder "b=/x".
    QVERIFY(!ShopList::isStorableName(QStringLiteral("a=b")));
    QVERIFY(ShopList::isStorableName(QStringLiteral("Мой магазин")));
}

void TestShopList::emptyListOffersTheTestShop()
{
    ProgramFixture f;
    TFDBSelect d;
    // No ShopList.ini was written, so the single row can come only from the dialog itself.
    run(d, [&](TFDBSelect &s) {
        QCOMPARE(s.rows().size(), 1);
        QCOMPARE(s.rows()[0].name, LangText(s.LangMessages, QStringLiteral("TestShop")));
        QCOMPARE(s.rows()[0].folder, QDir::cleanPath(ProgramPaths::sampleShopFolder()));
        QVERIFY(QDir(ProgramPaths::sampleShopFolder()).exists());
        s.reject();
    });
    // The name comparison above would also hold if the text were missing on both sides; this rules
    // that out.
    QVERIFY(!LangText(d.LangMessages, QStringLiteral("TestShop")).isEmpty());
}

void TestShopList::showPreselectsTheCurrentShopAndAddsSlashes()
{
    ProgramFixture f;
    // The first path loses its closing slash and the second keeps it, so one row shows the slash
    // being added and the other shows it is not doubled.
    const QString a = QDir::cleanPath(f.shopFolder(QStringLiteral("A"))), b = f.shopFolder(QStringLiteral("B"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("A=" + a + "\r\nB=" + b + "\r\n").toUtf8());
    TFDBSelect d;
    d.setCurrentFolder(b);
    run(d, [&](TFDBSelect &s) {
        QCOMPARE(s.currentRowIndex(), 1);
        QCOMPARE(s.rows()[0].folder, a + QLatin1Char('/'));
        button(s, "BOK")->click();
    });
    QCOMPARE(d.currentFolder(), b);
    // The slash shown is written back with the list.
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")), QStringLiteral("A=") + a + "/\r\nB=" + b + "\r\n");
}

void TestShopList::addDeleteAndOk()
{
    ProgramFixture f;
    const QString a = f.shopFolder(QStringLiteral("A")), c = f.shopFolder(QStringLiteral("C"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("A=" + a + "\r\nB=/missing/\r\n").toUtf8());
    TFDBSelect d;
    const int result = run(d, [&](TFDBSelect &s) {
        s.VLEShop()->setCurrentCell(1, 0);
        button(s, "BDel")->click(); // no question asked
        QCOMPARE(s.rows().size(), 1);
        // The current row is set again after the deletion, so the place of the insertion does not
        // depend on where deleting left it.
        s.VLEShop()->setCurrentCell(0, 0);
        button(s, "BAdd")->click(); // inserted at the current row
        QCOMPARE(s.rows().size(), 2);
        QCOMPARE(s.rows()[0].name, LangText(s.LangMessages, QStringLiteral("NewShop")));
        s.VLEShop()->item(0, 0)->setText(QStringLiteral("Новый"));
        // The folder column holds a cell widget with its own line edit, not a table item like the
        // name, hence the different access.
        s.VLEShop()->cellWidget(0, 1)->findChild<QLineEdit *>()->setText(c);
        // OK hands out the folder of the current row, so the new row has to be current for c to be
        // the result.
        s.VLEShop()->setCurrentCell(0, 0);
        button(s, "BOK")->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(d.currentFolder(), c);
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")), QStringLiteral("Новый=") + c + "\r\nA=" + a + "\r\n");
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestShopList::okOnAMissingFolderStaysOpen()
{
    ProgramFixture f;
    f.writeFile(QStringLiteral("ShopList.ini"), "Gone=/no/such/folder\r\n");
    TFDBSelect d;
    // A marker that need not exist; finding it unchanged afterwards shows that the refused OK did
    // not touch the folder.
    d.setCurrentFolder(QStringLiteral("/before"));
    // The message box opens inside the click on BOK, so its answer must be waiting before the
    // dialog runs.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    run(d, [&](TFDBSelect &s) {
        button(s, "BOK")->click();
        QVERIFY(s.isVisible());
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("WrongFolder")});
        QCOMPARE(ModalLayer::shownBoxes()[0].style, 16);
        s.reject();
    });
    QCOMPARE(d.currentFolder(), QStringLiteral("/before"));
    // A write would be visible here: rows read from the file get a closing slash, so the line
    // would end in "folder/".
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")), QStringLiteral("Gone=/no/such/folder\r\n"));
}

void TestShopList::nameWithEqualsIsRefused()
{
    ProgramFixture f;
    const QString a = f.shopFolder(QStringLiteral("A"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("A=" + a + "\r\n").toUtf8());
    TFDBSelect d;
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    run(d, [&](TFDBSelect &s) {
        // The folder is valid, so the name alone can cause the refusal.
        s.VLEShop()->item(0, 0)->setText(QStringLiteral("1=2"));
        button(s, "BOK")->click();
        QVERIFY(s.isVisible());
        s.reject();
    });
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("WrongShopName")});
    QVERIFY(ModalLayer::shownBoxes()[0].text.contains(QStringLiteral("1=2")));
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")), QStringLiteral("A=") + a + "\r\n");
}

void TestShopList::cancelKeepsTheFolderAndWritesNothing()
{
    ProgramFixture f;
    const QString a = f.shopFolder(QStringLiteral("A"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("A=" + a + "\r\n").toUtf8());
    TFDBSelect d;
    d.setCurrentFolder(QStringLiteral("/kept"));
    const int result = run(d, [&](TFDBSelect &s) {
        button(s, "BAdd")->click();
        // Escape goes to the dialog itself, where QDialog turns it into reject(), the same way out
        // a user takes.
        QTest::keyClick(&s, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(d.currentFolder(), QStringLiteral("/kept"));
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")), QStringLiteral("A=") + a + "\r\n");
    // The unsaved row is gone at the next show.
    run(d, [&](TFDBSelect &s) {
        QCOMPARE(s.rows().size(), 1);
        s.reject();
    });
}

void TestShopList::movedRowsAreWrittenInTheirOrder()
{
    ProgramFixture f;
    const QString a = f.shopFolder(QStringLiteral("A")), b = f.shopFolder(QStringLiteral("B"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("A=" + a + "\r\nB=" + b + "\r\n").toUtf8());
    TFDBSelect d;
    run(d, [&](TFDBSelect &s) {
        // Moving a header section changes the visual order and leaves the table's own row numbers
        // alone: A stays row 0 and B row 1 while B is shown first. The file has to follow what is
        // shown.
        s.VLEShop()->verticalHeader()->moveSection(1, 0);
        button(s, "BOK")->click();
    });
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")), QStringLiteral("B=") + b + "\r\nA=" + a + "\r\n");
}

void TestShopList::addAfterAMoveGoesAboveTheCurrentRow()
{
    ProgramFixture f;
    const QString a = f.shopFolder(QStringLiteral("A")), b = f.shopFolder(QStringLiteral("B")),
                  c = f.shopFolder(QStringLiteral("C"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("A=" + a + "\r\nB=" + b + "\r\nC=" + c + "\r\n").toUtf8());
    const auto names = [](const TFDBSelect &s) {
        QStringList out;
        for (const ShopEntry &e : s.rows())
            out << e.name;
        return out;
    };
    TFDBSelect d;
    d.setCurrentFolder(c);
    run(d, [&](TFDBSelect &s) {
        // C dragged to the top and current, as the user does it with the row header.
        QHeaderView *header = s.VLEShop()->verticalHeader();
        // moveSection counts visual positions, so the table row 2 is translated first.
        header->moveSection(header->visualIndex(2), 0);
        QCOMPARE(names(s), (QStringList{"C", "A", "B"}));
        // C was preselected through setCurrentFolder and stays current when it moves. Its index is
        // now 0, the position in rows(), not the table's row 2.
        QCOMPARE(s.rows()[s.currentRowIndex()].name, QStringLiteral("C"));
        button(s, "BAdd")->click();
        const QString added = LangText(s.LangMessages, QStringLiteral("NewShop"));
        QCOMPARE(names(s), (QStringList{added, "C", "A", "B"}));
        QCOMPARE(s.rows()[s.currentRowIndex()].name, added);
        // Delete and OK act on the row where it stands.
        button(s, "BDel")->click();
        QCOMPARE(names(s), (QStringList{"C", "A", "B"}));
        // setCurrentCell counts the table's own rows, where B was row 1 when loaded. Landing on A
        // shows that these rows now stand as C, A, B too.
        s.VLEShop()->setCurrentCell(1, 0);
        QCOMPARE(s.rows()[s.currentRowIndex()].name, QStringLiteral("A"));
        button(s, "BOK")->click();
    });
    QCOMPARE(d.currentFolder(), a);
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")),
             QStringLiteral("C=") + c + "\r\nA=" + a + "\r\nB=" + b + "\r\n");
    // Shown again, the rows stand in the order written.
    run(d, [&](TFDBSelect &s) {
        QCOMPARE(names(s), (QStringList{"C", "A", "B"}));
        QCOMPARE(s.rows()[s.currentRowIndex()].name, QStringLiteral("A"));
        s.reject();
    });
}

void TestShopList::folderButtonTakesTheChosenFolder()
{
    ProgramFixture f;
    const QString target = QDir::cleanPath(f.shopFolder(QStringLiteral("Chosen")));
    f.writeFile(QStringLiteral("ShopList.ini"), "A=/missing\r\n");
    TFDBSelect d;
    QString openedAt;
    run(d, [&](TFDBSelect &s) {
        // Queued from inside the running dialog, so it answers the next one to open, the chooser
        // behind the row's tool button. The cast relies on that order.
        ModalLayer::pushDialogAnswer([&](QDialog *chooser) {
            auto *folder = static_cast<TFFolder *>(chooser);
            // Read before setPath replaces it, to keep the path the chooser started with.
            openedAt = folder->path();
            folder->setPath(target);
            return int(QDialog::Accepted);
        });
        s.VLEShop()->cellWidget(0, 1)->findChild<QToolButton *>()->click();
        QCOMPARE(s.rows()[0].folder, target);
        button(s, "BOK")->click();
    });
    // The chooser opened at the program folder, since the row's folder is missing.
    QCOMPARE(openedAt, QDir::cleanPath(ProgramPaths::programFolder()));
    QCOMPARE(d.currentFolder(), target);
}

void TestShopList::newFolder()
{
    ProgramFixture f;
    TFFolder chooser;
    chooser.setPath(f.folder());
    ModalLayer::pushInputAnswer(QStringLiteral("Магазин 2"));
    // The slot is called directly on a chooser that is not shown; the name typed by the user comes
    // from the queued input answer.
    chooser.BNewClick();
    QVERIFY(QDir(f.folder() + QStringLiteral("Магазин 2")).exists());
    // After a success the chooser stands in the new folder, which is why the loop below sets the
    // path back on each pass.
    QCOMPARE(chooser.path(), QDir::cleanPath(f.folder() + QStringLiteral("Магазин 2")));
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    // A name that cannot be made, or climbs out of the folder: "ErrorDir".
    for (const QString &bad : {QStringLiteral("Магазин 2"), QStringLiteral("../up"), QStringLiteral("a/b")}) {
        ModalLayer::clearShown();
        chooser.setPath(f.folder());
        ModalLayer::pushInputAnswer(bad);
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        chooser.BNewClick();
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("ErrorDir")});
    }
    QVERIFY(!QDir(f.folder() + QStringLiteral("../up")).exists());
    // Cancel in the input box does nothing.
    ModalLayer::clearShown();
    ModalLayer::pushInputAnswer(QString());
    chooser.BNewClick();
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

// Supplies main() with the application object that widgets need. The moc file is included below it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestShopList)
#include "tst_shoplist.moc"
