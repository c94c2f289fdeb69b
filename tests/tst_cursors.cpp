/*
 * Loads the program's own cursor files, then damaged ones, through the same two doors: loadFile
 * for the frames of one file, loadAll with cursor for the shared set. A good file has to give
 * frames, a bad one none.
 */
#include "shell/ProgramPaths.h"
#include "shell/SharedCursors.h"

#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

class TestCursors : public QObject
{
    Q_OBJECT
private slots:
    void programCursorsLoad();
    void brokenFilesGiveNoFrames();
};

void TestCursors::programCursorsLoad()
{
    const QString folder = ProgramPaths::programFolder() + QStringLiteral("Cursors/");
    const SharedCursors::Frames wait = SharedCursors::loadFile(folder + QStringLiteral("crServerGo.ani"));
    QCOMPARE(wait.frames.size(), 8);
    QVERIFY(wait.frameMs > 0);
    const SharedCursors::Frames picker = SharedCursors::loadFile(folder + QStringLiteral("crPicker.cur"));
    QCOMPARE(picker.frames.size(), 1);
    QCOMPARE(picker.frames[0].pixmap().size(), QSize(32, 32));
    QCOMPARE(picker.frames[0].hotSpot(), QPoint(1, 30));
    SharedCursors::loadAll(folder);
    // The loop counts through the ids as plain integers from crServerGo to crPicker.
    for (int id = SharedCursors::crServerGo; id <= SharedCursors::crPicker; ++id)
        QVERIFY2(!SharedCursors::cursor(id).pixmap().isNull(), qPrintable(QString::number(id)));
}

void TestCursors::brokenFilesGiveNoFrames()
{
    QTemporaryDir dir;
    // The length 16 is given because the literal holds zero bytes, where a plain C string would
    // end after five.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("RIFF\x10\0\0\0ACONjunk", 16), QByteArray(40, '\x01')}) {
        QFile f(dir.filePath(QStringLiteral("x.cur")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QVERIFY(SharedCursors::loadFile(f.fileName()).frames.isEmpty());
    }
    // The folder holds only x.cur.
    SharedCursors::loadAll(dir.path() + QStringLiteral("/"));
    QCOMPARE(SharedCursors::cursor(SharedCursors::crTreeMove).shape(), Qt::ArrowCursor);
}

QTEST_MAIN(TestCursors)
#include "tst_cursors.moc"
