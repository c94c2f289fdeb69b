// A backup and a restore of a shop whose file store holds 2 000 files of 200 MB together (pictures that do
// not compress and texts that do): the archive step of the backup against a plain "zip -1 -r" of the same
// folder, the restore's unpacking against "unzip", and the memory each step takes on top of what the
// program held before, for a store of a quarter of that size and for the whole one. Prints one line per
// figure; the last is the ratio to zip.

#include "exchange/ShopBackup.h"
#include "exchange/ShopRestore.h"
#include "platform/zip/ZipFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The high-water mark of the resident memory, in kB, since the last reset.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The file store of a shop: files of the given total size, by upload time as the program keeps them; seven
// in ten are pictures (random bytes), the rest texts.
bool makeStore(const QString &shop, int files, qint64 totalBytes)
{
    QRandomGenerator random(20250305);
    const qint64 each = totalBytes / files;
    const QByteArray text = QByteArrayLiteral("<p>Чай зелёный, 100 г. Сорт высший, упаковка картонная.</p>\n");
    for (int i = 0; i < files; ++i) {
        const QString folder = shop + QStringLiteral("files/2024/%1_%2/%3_%4/")
                                          .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                          .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                          .arg(i % 24, 2, 10, QLatin1Char('0'))
                                          .arg(i % 60, 2, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return false;
        QByteArray bytes(each, '\0');
        if (i % 10 < 7) {
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        } else {
            for (qsizetype at = 0; at < bytes.size(); at += text.size())
                std::copy_n(text.constData(), std::min<qsizetype>(text.size(), bytes.size() - at), bytes.data() + at);
        }
        QFile f(folder + QStringLiteral("files_store_%1_%2.%3").arg(i / 4).arg(i).arg(i % 10 < 7 ? "jpg" : "html"));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    QFile ini(shop + QStringLiteral("Shop.ini"));
    return ini.open(QIODevice::WriteOnly) && ini.write("[System]\r\nDBVersion=6.0.0.1\r\n") > 0;
}

double runTool(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

struct Run
{
    double backupMs = 0;
    double zipMs = 0;
    double restoreMs = 0;
    double unzipMs = 0;
    long backupKb = 0;
    long restoreKb = 0;
    qint64 archiveBytes = 0;
};

bool run(const QString &work, int files, qint64 bytes, Run *r)
{
    const QString shop = work + QStringLiteral("/shop/");
    if (!makeStore(shop, files, bytes))
        return false;
    const QString archive = work + QStringLiteral("/backup.zip");
    const QStringList entries = ShopBackup::entries(shop, {false, true, false, true});

    const long before = residentKb();
    resetPeak();
    QElapsedTimer t;
    t.start();
    QString error;
    int ticks = 0;
    if (!ShopBackup::write(
            archive, shop, entries, [&](double) { ++ticks; }, {}, &error)) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(error));
        return false;
    }
    r->backupMs = double(t.nsecsElapsed()) / 1e6;
    r->backupKb = peakKb() - before;
    r->archiveBytes = QFileInfo(archive).size();
    r->zipMs = runTool(QStringLiteral("zip"),
                       {QStringLiteral("-1"), QStringLiteral("-r"), QStringLiteral("-q"),
                        work + QStringLiteral("/plain.zip"), QStringLiteral("files"), QStringLiteral("Shop.ini")},
                       shop);

    const QString target = work + QStringLiteral("/restored/");
    QDir().mkpath(target);
    const long beforeRestore = residentKb();
    resetPeak();
    t.start();
    ZipFileReader reader;
    const bool restored =
        reader.open(archive) &&
        ShopRestore::extract(reader, ShopRestore::plan(reader.entries(), QStringLiteral("DATABASE.FDB")), target, {},
                             &error);
    if (!restored) {
        std::fprintf(stderr, "restore failed: %s %s\n", qPrintable(reader.errorString()), qPrintable(error));
        return false;
    }
    r->restoreMs = double(t.nsecsElapsed()) / 1e6;
    r->restoreKb = peakKb() - beforeRestore;
    const QString plain = work + QStringLiteral("/unzipped/");
    QDir().mkpath(plain);
    r->unzipMs = runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive}, plain);
    return r->zipMs > 0 && r->unzipMs > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int files = 2000;
    const qint64 bytes = 200LL * 1024 * 1024;
    Run quarter, whole;
    {
        QTemporaryDir work;
        if (!run(work.path(), files / 4, bytes / 4, &quarter))
            return 1;
    }
    {
        QTemporaryDir work;
        if (!run(work.path(), files, bytes, &whole))
            return 1;
    }
    std::printf("store: %d files, %lld MB; archive %.1f MB\n", files, bytes / 1024 / 1024,
                double(whole.archiveBytes) / 1024 / 1024);
    std::printf("restore: %.0f ms, unzip %.0f ms\n", whole.restoreMs, whole.unzipMs);
    std::printf("memory of the archive step: %ld kB for a store of %lld MB, %ld kB for %lld MB\n", quarter.backupKb,
                bytes / 4 / 1024 / 1024, whole.backupKb, bytes / 1024 / 1024);
    std::printf("memory of the restore: %ld kB for a store of %lld MB, %ld kB for %lld MB\n", quarter.restoreKb,
                bytes / 4 / 1024 / 1024, whole.restoreKb, bytes / 1024 / 1024);
    std::printf("archive step: %.0f ms, zip -1 -r %.0f ms, ratio %.2f\n", whole.backupMs, whole.zipMs,
                whole.backupMs / whole.zipMs);
    return 0;
}
