#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class TextCodec;

// The source file of the goods import, read line by line in a code page (a file that starts with the UTF-8
// byte-order mark is UTF-8 whatever the choice). Lines end with CR LF, LF or CR; a line end at the end of
// the file starts no further line. Lines are numbered from 1. Only a buffer of the file is held, so files
// of any length read in the same memory.
class ImportSource
{
public:
    enum Status {
        Ok,
        CannotOpen, // the file is missing or cannot be opened
        Utf16,      // the file is UTF-16 (its byte-order mark says so), which the import does not read
        NotText,    // the line just read holds bytes that are no text in the code page
        ReadFailed, // reading stopped before the end of the file
    };

    ImportSource();
    ~ImportSource();

    // "UTF-8" or an iconv code page name ("windows-1251").
    bool open(const QString &path, const QByteArray &codePage);
    void close();

    // The next line; false at the end of the file or on a failure (status() tells which).
    bool next(QString *line);
    // The number of the line last read.
    int lineNumber() const { return m_number; }
    Status status() const { return m_status; }
    // The system's text of a read failure.
    QString errorText() const { return m_file.errorString(); }
    // The code page the lines are read in: "UTF-8" when the file starts with its byte-order mark.
    QByteArray codePage() const { return m_codePage; }

    // The number of lines of the file (by the same rules); -1 when it cannot be read.
    static int countLines(const QString &path);
    // A line split at each tab: no quoting, no trimming; two tabs give an empty cell between them and a
    // line without a tab is one cell.
    static QStringList cells(const QString &line);
    // The code pages offered for source files: the shop's wire code page first, then UTF-8 and a few
    // common others, each once.
    static QStringList codePages(const QString &wireCodePage);

    // At most this many cells in a line (and columns in the header line).
    static constexpr int MaxCells = 100;

private:
    bool fill();
    bool decode(const QByteArray &bytes, QString *line);

    QFile m_file;
    QByteArray m_codePage;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    int m_number = 0;
    Status m_status = Ok;
    bool m_utf8 = false;
    // Single-byte code pages decode through a table; others through iconv.
    bool m_table = false;
    std::array<char16_t, 256> m_chars{};
    std::unique_ptr<TextCodec> m_codec;
};
