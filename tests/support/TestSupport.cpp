/*
 * Holds what tests of different kinds share: a throwaway database, checks on how windows lie and
 * whether their texts fit, the process's memory figures, and access to the program's local
 * database and browser page. TempDatabase stands alone with its own connection, while
 * programRows() and programExec() borrow the queries of DMMain, which must exist by then, and
 * close them after use. The window checks build on frameOf(), and those that wait keep the event
 * loop running.
 */
#include "TestSupport.h"

#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbScripter.h"
#include "shell/TDMMain.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QFile>
#include <QLabel>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <malloc.h>

TempDatabase::TempDatabase(const QString &charSet)
{
    m_db = std::make_unique<FbDatabase>();
    m_db->setFileName(fileName());
    m_db->setUser(QStringLiteral("KSHOP"));
    m_db->setPassword(QStringLiteral("QUILT"));
    m_db->setCharSet(charSet);
    m_db->setForceWrite(false);
    m_db->setErrorHandler([this](const FbErrorEvent &e) { errors << e; });
    m_read = std::make_unique<FbTransaction>(m_db.get(), FbTransaction::ReadCommitted);
    m_read->setObjectName(QStringLiteral("FIBTransaction"));
    m_update = std::make_unique<FbTransaction>(m_db.get(), FbTransaction::RepeatableRead);
    m_update->setObjectName(QStringLiteral("FIBTransactionUpDate"));
    m_db->setDefaultTransaction(m_read.get());
    m_db->setDefaultUpdateTransaction(m_update.get());
    // Each step needs the one before it, and the first failure skips the rest; ok() then stays
    // false, with what the layer reported in errors.
    m_ok = m_dir.isValid() && m_db->createDatabase(4096, charSet) && m_db->connect();
}

TempDatabase::~TempDatabase()
{
    // Disconnects while both transactions still exist, then frees them before the database they
    // were made on. The folder goes last, when nothing holds the file open.
    m_db->disconnect();
    m_read.reset();
    m_update.reset();
}

bool TempDatabase::exec(const QString &script)
{
    FbScripter s(m_db.get());
    s.setScript(script);
    return s.run();
}

QString testsupport::programFolder()
{
    // The tests lie beside the program; the benchmarks in a folder of their own beside it.
    const QString here = QCoreApplication::applicationDirPath();
    // Install.sql marks the right folder; without it the sibling "bin" is taken unchecked.
    return QFile::exists(here + QStringLiteral("/Install.sql")) ? here : here + QStringLiteral("/../bin");
}

QStringList testsupport::cutTexts(QWidget *root)
{
    QStringList cut;
    const auto note = [&cut](const QWidget *w, const QString &text) { cut << w->objectName() + ": " + text; };
    for (const QLabel *l : root->findChildren<QLabel *>()) {
        // Visibility is judged relative to root, so the check works even while root itself is not
        // shown. Labels with a picture are left out.
        if (!l->isVisibleTo(root) || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        // A wrapped label is cut by height: one that needs 45 pixels at its width but is 30 high
        // is noted. Any other label is cut by width.
        if (l->wordWrap() ? l->height() < l->heightForWidth(l->width()) : l->width() < l->sizeHint().width())
            note(l, l->text());
    }
    for (const QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && !b->text().isEmpty() && b->width() < b->sizeHint().width())
            note(b, b->text());
    }
    return cut;
}

namespace {

long statusKilobytes(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The field is given with its colon: from "VmRSS:   5120 kB" the part after it is trimmed to
    // "5120 kB", and the first word gives 5120.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

long testsupport::residentKilobytes()
{
    return statusKilobytes("VmRSS:");
}

long testsupport::peakKilobytes()
{
    return statusKilobytes("VmHWM:");
}

bool testsupport::resetPeak()
{
    // Comes before the reset, because the new peak starts from the memory resident at that moment.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 here makes Linux set VmHWM back to the current resident size.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QStringList testsupport::programRows(const QString &sql)
{
    QStringList out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    // A select that fails gives an empty list, the same as one without rows.
    for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q->close();
    return out;
}

bool testsupport::programExec(const QString &script)
{
    // The split knows nothing of quotes, so a statement must not hold a ";" inside a text.
    for (const QString &sql : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (sql.trimmed().isEmpty())
            continue;
        DMMain->QAutoCommit->setSql(sql);
        const bool ok = DMMain->QAutoCommit->exec();
        // Closed before the result is looked at, so the shared query is left closed after a
        // failure too. The statements before the failed one have already run.
        DMMain->QAutoCommit->close();
        if (!ok)
            return false;
    }
    return true;
}

namespace testsupport {

QString screenshotFolder()
{
    // Ends with a slash, as saveScreen() appends the file name directly.
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots/");
    QDir().mkpath(folder);
    return folder;
}

void saveScreen(const QString &name, int waitMs)
{
    if (waitMs > 0)
        QTest::qWait(waitMs);
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotFolder() + name + QStringLiteral(".png"));
}

QRect frameOf(const QWidget *w)
{
    return w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
}

bool settled(QWidget *w)
{
    QRect last;
    int still = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QTest::qWait(50);
        const QRect now = frameOf(w);
        // The margins are null until the window manager has put a frame around the window, so a
        // window without a frame never counts as settled.
        const bool framed =
            w->windowHandle() && w->windowHandle()->isExposed() && !w->windowHandle()->frameMargins().isNull();
        // Any change starts the count again. The first framed reading only sets the place to
        // compare with, so six equal ones after it, 50 ms apart, take about 350 ms at the least.
        still = framed && now == last ? still + 1 : 0;
        last = now;
        if (still >= 6)
            return true;
    }
    qWarning("%s never settled: frame %d,%d %dx%d, inner %d,%d %dx%d", qPrintable(w->objectName()), last.x(), last.y(),
             last.width(), last.height(), w->x(), w->y(), w->width(), w->height());
    return false;
}

bool exposed(QWidget *w)
{
    return QTest::qWaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 10000);
}

bool fitsScreen(QWidget *w)
{
    // Only the left edge gives way: with a work area starting at 0, a frame at -1 fits and one at
    // -2 does not.
    return QGuiApplication::primaryScreen()->availableGeometry().adjusted(-1, 0, 0, 0).contains(frameOf(w));
}

QString pageElementText(EmbeddedBrowser *browser, const QString &id)
{
    // The id is pasted between single quotes, so it must not contain one itself.
    QVariant result;
    bool done = false;
    const QString script = QStringLiteral("(function(e){return e ? e.textContent : '';})(document.getElementById('%1'))")
                               .arg(id);
    // The program's own world: it runs also where the page's scripts are off.
    browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    // Still empty if no answer came in time, which looks the same as an element without text.
    return result.toString();
}

QStringList foldedActions(QWidget *root)
{
    QStringList out;
    for (QToolBar *bar : root->findChildren<QToolBar *>()) {
        for (QAction *a : bar->actions()) {
            QWidget *button = bar->widgetForAction(a);
            // A button counts as visible only while its window is shown, so show the window first;
            // otherwise every action except the separators is listed.
            if (!a->isSeparator() && (!button || !button->isVisible()))
                out << bar->objectName() + QStringLiteral(": ") + a->text();
        }
    }
    return out;
}

} // namespace testsupport
