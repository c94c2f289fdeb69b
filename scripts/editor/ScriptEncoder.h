#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The outside PHP encoder: the source written to "KorvanTempEncodeIn.php", the program started without a
// shell with the option text's arguments ("{INFILE}" and "{OUTFILE}" replaced inside an argument), waited
// for with the window's events processed, and its output read back from "KorvanTempEncodeOut.php". The two
// files live in a folder of the program's own under the temporary folder, readable by the user only; the
// output is removed before the start, so an old one is never taken for the new. Both go after a success;
// after a failure they stay for the user to look at.
class ScriptEncoder
{
public:
    static constexpr const char *kInFile = "KorvanTempEncodeIn.php";
    static constexpr const char *kOutFile = "KorvanTempEncodeOut.php";

    // TEMP when set, else the system's temporary folder (TMPDIR), with the program's folder below it.
    static QString workFolder();
    // The option text split as a command line is (quotes group, nothing runs), the placeholders replaced.
    static QStringList arguments(const QString &options, const QString &inFile, const QString &outFile);

    explicit ScriptEncoder(const QString &folder = workFolder());

    QString inFile() const;
    QString outFile() const;

    // Asked between polls: true ends the run (the window or the program closing).
    void setStop(std::function<bool()> stop) { m_stop = std::move(stop); }

    // The encoded text; false with the reason when the folder, the files or the program fail, the program
    // does not end well (its exit code, or a crash), or it leaves no output, or an empty one.
    bool run(const QString &program, const QString &options, const QByteArray &source, QByteArray *encoded);
    QString errorString() const { return m_error; }
    // Why the last run failed, and what it names (the folder, the program, the exit code or the file).
    enum Failure { NoFailure, FolderFailed, InputFailed, NotStarted, Stopped, ExitCode, NoOutput, EmptyOutput };
    Failure failure() const { return m_failure; }
    QString failureDetail() const { return m_detail; }

private:
    bool prepareFolder();
    bool fail(Failure failure, const QString &detail, const QString &error);

    QString m_folder;
    std::function<bool()> m_stop;
    QString m_error;
    Failure m_failure = NoFailure;
    QString m_detail;
};
