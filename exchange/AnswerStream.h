#pragma once

#include "platform/os/TextCodec.h"
#include "platform/zip/ZipArchive.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Where the text of a received answer lies: the answer output of a plain answer, or the XML entry of a
// "ZIP_RESULT" archive, in the shop's code page. It shares the answer's bytes and copies none of them.
struct AnswerSource
{
    QByteArray raw;     // the answer as received
    qsizetype from = 0; // where its output (or its archive) begins
    QString entry;      // the archive's entry; empty for a plain answer
    QByteArray codePage;
    qint64 unpackLimit = 0; // the most the entry may unpack to; 0 for no bound

    bool isEmpty() const { return raw.isEmpty(); }
};

// Reads the text of an answer piece by piece: unpacked and decoded as it is read, so a large answer is held
// only as it came (zipped) and never a second time. A failure on the way (a broken archive, an entry past
// the bound) ends the text and says why with a message key of the gateway.
class AnswerStream
{
public:
    explicit AnswerStream(const AnswerSource &source);
    ~AnswerStream();

    // Appends the next piece of the text; false once it is all read or reading failed.
    bool read(QString &buffer);
    bool failed() const { return !m_messageKey.isEmpty(); }
    // "WrongZip" or "AnswerTooLarge"; empty while all is well.
    QString messageKey() const { return m_messageKey; }
    // What goes with it: the archive's error, or the bound in MB.
    QString messageArg() const { return m_messageArg; }

    // The beginning of the text (some 8 KB) and its size in bytes when longer, as the log and the boxes show it.
    static QString preview(const AnswerSource &source);

private:
    bool fail(const QString &key, const QString &arg);

    AnswerSource m_source;
    TextDecoder m_decoder;
    std::unique_ptr<ZipEntryReader> m_entry;
    UnpackLimit m_limit;
    qsizetype m_at = 0;
    bool m_done = false;
    QString m_messageKey;
    QString m_messageArg;
};
