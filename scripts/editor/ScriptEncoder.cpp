/*
 * Passes a source through an outside program by way of two files in a private folder. A run checks
 * the folder, removes the old output, writes the input, starts the program, polls until it ends
 * and reads the result. The first step that fails ends the run and records a reason, a detail and
 * a message, which stay readable until the next run clears them. The file names are fixed, so two
 * runs must not share a folder at the same time.
 */
#include "scripts/editor/ScriptEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <unistd.h>

namespace {

const QString kIn = QStringLiteral("{INFILE}");
const QString kOut = QStringLiteral("{OUTFILE}");
constexpr int kPollMs = 50;
constexpr QFileDevice::Permissions kUserOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ExeUser;

} // namespace

QString ScriptEncoder::workFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    const QString base = temp.isEmpty() ? QDir::tempPath() : temp;
    // The user's number in the name keeps the users of a shared temporary folder apart.
    return QDir(base).filePath(QStringLiteral("kshop-encode-%1").arg(::getuid()));
}

QStringList ScriptEncoder::arguments(const QString &options, const QString &inFile, const QString &outFile)
{
    // Split before the placeholders are replaced, so a path with blanks in it stays within its one
    // argument.
    QStringList args = QProcess::splitCommand(options);
    for (QString &a : args) {
        a.replace(kIn, inFile);
        a.replace(kOut, outFile);
    }
    return args;
}

ScriptEncoder::ScriptEncoder(const QString &folder) : m_folder(folder) {}

QString ScriptEncoder::inFile() const
{
    return QDir(m_folder).filePath(QLatin1String(kInFile));
}

QString ScriptEncoder::outFile() const
{
    return QDir(m_folder).filePath(QLatin1String(kOutFile));
}

bool ScriptEncoder::prepareFolder()
{
    const QFileInfo info(m_folder);
    // A folder someone else made (or a link to one) could hand the source to them.
    if (info.exists() && (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid()))
        return fail(FolderFailed, m_folder, QStringLiteral("The folder %1 is not the program's own").arg(m_folder));
    // mkpath also succeeds for a folder that is already there, and the permissions are set again
    // on every run.
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, kUserOnly))
        return fail(FolderFailed, m_folder, QStringLiteral("The folder %1 cannot be made").arg(m_folder));
    return true;
}

// The result is false in every case, so a caller can record the failure and leave in one
// statement.
bool ScriptEncoder::fail(Failure failure, const QString &detail, const QString &error)
{
    m_failure = failure;
    m_detail = detail;
    m_error = error;
    return false;
}

bool ScriptEncoder::run(const QString &program, const QString &options, const QByteArray &source,
                        QByteArray *encoded)
{
    m_error.clear();
    m_failure = NoFailure;
    m_detail.clear();
    encoded->clear();
    if (!prepareFolder())
        return false;
    if (QFile::exists(outFile()) && !QFile::remove(outFile()))
        return fail(InputFailed, outFile(), QStringLiteral("The old output %1 cannot be removed").arg(outFile()));
    // The file takes its final name only at commit, so the encoder does not meet a half-written
    // source.
    QSaveFile in(inFile());
    if (!in.open(QIODevice::WriteOnly) || in.write(source) != source.size() || !in.commit())
        return fail(InputFailed, inFile(), QStringLiteral("The file %1 cannot be written").arg(inFile()));
    QFile::setPermissions(inFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments(options, inFile(), outFile()));
    // The encoder's messages go straight to this program's own output, so nothing has to be read
    // from pipes here.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // An encoder that asks for input gets the end of the file at once instead of waiting for an
    // answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return fail(NotStarted, program,
                    QStringLiteral("The encoder %1 cannot be started: %2").arg(program, process.errorString()));
    // False means either that the 50 ms passed or that the process is no longer running; the state
    // test tells the two apart and keeps the loop from turning forever.
    while (!process.waitForFinished(kPollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        // Handlers run inside this call, so the stop callback can see a close request made while
        // the encoder works.
        QCoreApplication::processEvents();
        if (QCoreApplication::closingDown() || (m_stop && m_stop())) {
            process.kill();
            // Waits for the killed process to be gone before its object is destroyed.
            process.waitForFinished();
            return fail(Stopped, program, QStringLiteral("The encoder was stopped"));
        }
    }
    // A crash is caught by the exit status, as the exit code means something only after a normal
    // end.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(ExitCode, QString::number(process.exitCode()),
                    QStringLiteral("The encoder ended with code %1").arg(process.exitCode()));
    QFile out(outFile());
    if (!out.exists())
        return fail(NoOutput, outFile(), QStringLiteral("The encoder wrote no %1").arg(outFile()));
    if (!out.open(QIODevice::ReadOnly))
        return fail(NoOutput, outFile(), QStringLiteral("The file %1 cannot be read").arg(outFile()));
    *encoded = out.readAll();
    out.close();
    // An empty result counts as a failure even when the exit code was 0.
    if (encoded->isEmpty())
        return fail(EmptyOutput, outFile(), QStringLiteral("The encoder wrote an empty %1").arg(outFile()));
    QFile::remove(inFile());
    QFile::remove(outFile());
    return true;
}
