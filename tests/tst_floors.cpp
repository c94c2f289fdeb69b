/*
 * Walks the source tree under KSHOP_SOURCE_DIR and fails when a quoted include reaches a folder on
 * a higher floor than the including file. One table of folder prefixes drives both the walk and
 * the classification of paths, so a folder missing from it is neither scanned nor able to cause a
 * failure. A separate data-driven test pins the classification that the scan depends on.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

// The program's folders stand in floors, each including only its own floor and those below:
// 0 the platform layers, 1 the shell's shared services, 2 the exchange engine, 3 the windows of every
// subsystem, 4 the program's entry and the main window.
namespace {

// Each prefix ends in a slash, so "app/" cannot match a folder whose name merely starts with
// "app".
const QList<QPair<QString, int>> &floors()
{
    // The longest prefix wins: shell/windows/ is a floor above shell/.
    static const QList<QPair<QString, int>> table = {
        {QStringLiteral("platform/"), 0},  {QStringLiteral("shell/windows/"), 3},
        {QStringLiteral("shell/"), 1},     {QStringLiteral("exchange/windows/"), 3},
        {QStringLiteral("exchange/"), 2},  {QStringLiteral("content/"), 3},
        {QStringLiteral("catalogue/"), 3}, {QStringLiteral("prices/"), 3},
        {QStringLiteral("orders/"), 3},    {QStringLiteral("scripts/"), 3},
        {QStringLiteral("app/"), 4},
    };
    return table;
}

// Tries every prefix, so table order does not matter. "shell/windows/TFUserKey.h" matches "shell/"
// (6 characters) and "shell/windows/" (14), and the longer gives 3. A path under no listed folder
// gives -1.
int floorOf(const QString &path)
{
    int best = -1;
    int bestLength = -1;
    for (const auto &f : floors()) {
        if (path.startsWith(f.first) && f.first.size() > bestLength) {
            best = f.second;
            bestLength = f.first.size();
        }
    }
    return best;
}

} // namespace

class TestFloors : public QObject
{
    Q_OBJECT
private slots:
    void floorsOfPaths_data();
    void floorsOfPaths();
    void noFileIncludesAFloorAbove();
};

void TestFloors::floorsOfPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("floor");
    QTest::newRow("platform") << "platform/db/FbDataSet.h" << 0;
    QTest::newRow("services") << "shell/TFToolWindow.h" << 1;
    QTest::newRow("shell window") << "shell/windows/TFUserKey.h" << 3;
    QTest::newRow("exchange") << "exchange/TFServerGo.h" << 2;
    QTest::newRow("exchange window") << "exchange/windows/TFConnectParam.h" << 3;
    QTest::newRow("catalogue") << "catalogue/TFTopic.h" << 3;
    QTest::newRow("main window") << "app/TFMain.h" << 4;
    QTest::newRow("generated") << "ui_TFMain.h" << -1;
}

void TestFloors::floorsOfPaths()
{
    QFETCH(QString, path);
    QFETCH(int, floor);
    QCOMPARE(floorOf(path), floor);
}

void TestFloors::noFileIncludesAFloorAbove()
{
    // The trailing slash is counted in top.size(), so the relative paths cut below start with the
    // folder name, as the prefixes require.
    const QString top = QStringLiteral(KSHOP_SOURCE_DIR) + QLatin1Char('/');
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    // Violations are collected so that one run reports them all.
    QStringList wrong;
    int files = 0;
    int includes = 0;
    for (const auto &f : floors()) {
        QDirIterator it(top + f.first, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = file.mid(top.size());
            // The walk of "shell/" also descends into "shell/windows/"; those files get 3, not 1,
            // and wait for their own entry.
            const int own = floorOf(relative);
            // Each file is met once, under the floor that holds it.
            if (own != f.second || !relative.startsWith(f.first))
                continue;
            ++files;
            QFile source(file);
            QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(file));
            int line = 0;
            while (!source.atEnd()) {
                ++line;
                const QRegularExpressionMatch m = include.match(QString::fromUtf8(source.readLine()));
                if (!m.hasMatch())
                    continue;
                QString target = m.captured(1);
                // A name without a folder is beside the file (or generated, as the forms are).
                if (!target.contains(QLatin1Char('/'))) {
                    // The resolved name shares the includer's folder and so its floor: it raises
                    // the include count but cannot be a violation.
                    const QString beside = QFileInfo(relative).path() + QLatin1Char('/') + target;
                    if (!QFileInfo::exists(top + beside))
                        continue;
                    target = beside;
                }
                ++includes;
                // An unlisted folder gives -1, which never exceeds own; an equal floor is allowed
                // too.
                const int floor = floorOf(target);
                if (floor > own)
                    wrong << QStringLiteral("%1:%2 (floor %3) includes %4 (floor %5)")
                                 .arg(relative)
                                 .arg(line)
                                 .arg(own)
                                 .arg(target)
                                 .arg(floor);
            }
        }
    }
    // Without these minimums, a wrong source directory or a broken pattern would find nothing and
    // pass.
    QVERIFY2(files > 100 && includes > 300, qPrintable(QStringLiteral("%1 files, %2 includes").arg(files).arg(includes)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// The scan needs only files and strings, so no GUI application is created.
QTEST_GUILESS_MAIN(TestFloors)
#include "tst_floors.moc"
