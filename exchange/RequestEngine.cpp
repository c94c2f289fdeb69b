/*
 * Sends one request at a time to the shop's server and waits for the answer while the event loop
 * keeps running. SendRequest() logs the request, has PrepareFields() encode the texts and
 * AimWorker() set the address, starts the worker and sits in ServerWaitLoop() until requestDone or
 * KillRequest() ends the wait. The answer is then classified and decoded, unpacked or saved.
 * messageKey is empty on success, and the bytes stay in m_lastBytes or m_lastAnswer.
 */
#include "RequestEngine.h"

#include "AnswerClassifier.h"
#include "ConnectParams.h"
#include "WebThread.h"
#include "platform/os/TextCodec.h"
#include "platform/zip/ZipArchive.h"
#include "shell/Md5Hex.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopSettings.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTime>
#include <QTimer>

#include <utility>

RequestEngine::RequestEngine(QObject *parent) : QObject(parent)
{
}

RequestEngine::~RequestEngine() = default;

WebThread *RequestEngine::worker()
{
    return m_slots.current([this](WebThread *w) {
        // With this as context the slot runs in the engine's thread, even when the signal comes
        // from another. A signal from a worker that is no longer current is dropped; otherwise a
        // killed request that ends late would mark the next one as done.
        connect(w, &WebThread::requestDone, this, [this, w] {
            if (!m_slots.isCurrent(w))
                return;
            m_requestDone = true;
            if (m_waitLoop)
                m_waitLoop->quit();
        });
    });
}

QString RequestEngine::stamp()
{
    // The long time format of the program's language, without the time zone that Qt's long format adds.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::LongFormat);
    // A format such as "h:mm:ss AP tttt" becomes "h:mm:ss AP".
    format.remove(zone);
    return QStringLiteral("[") + locale.toString(QTime::currentTime(), format.trimmed()) + QStringLiteral("]");
}

QString RequestEngine::preview(const TextCodec &codec, QByteArrayView bytes)
{
    if (bytes.size() <= RequestLog::AnswerPreviewBytes)
        return codec.decode(bytes);
    // Cut before decoding, so a huge answer costs no more than its first bytes; the note gives the
    // full size.
    return codec.decode(bytes.first(RequestLog::AnswerPreviewBytes)) +
           QStringLiteral(" ... [%1 bytes]").arg(bytes.size());
}

// Each way out of SendRequest() after m_busy is set has to pass here, or later requests would be
// refused with ServerBusy.
void RequestEngine::finish(const QString &logText)
{
    m_log.append(stamp() + QStringLiteral(" Answer => ") + logText);
    m_busy = false;
}

bool RequestEngine::PrepareFields(const ConnectParams &params, const QString &command, const QString &options,
                                  const QStringList &paramList, RequestFields &f, QString &messageKey, QString &answer,
                                  QString &logText)
{
    // Texts go out in the shop's code page; one it cannot carry stops the request before it is sent.
    const ConnectionTexts &c = params.connection;
    const TextCodec codec(params.codePage.toLatin1());
    if (!codec.isValid()) {
        messageKey = QStringLiteral("UnknownCodePage");
        answer = params.codePage;
        logText = QStringLiteral("UNKNOWN_CODE_PAGE");
        return false;
    }
    QByteArray password;
    QString bad;
    // The chain stops at the first text that cannot be encoded, so bad is not overwritten by a
    // later one.
    bool encoded = codec.encode(c.login, &f.login, &bad) && codec.encode(c.password, &password, &bad) &&
                   codec.encode(command, &f.command, &bad) && codec.encode(options, &f.options, &bad);
    for (const QString &line : paramList) {
        QByteArray bytes;
        encoded = encoded && codec.encode(line, &bytes, &bad);
        f.paramLines << bytes;
    }
    if (!encoded) {
        messageKey = QStringLiteral("CodePageChar");
        answer = bad;
        logText = QStringLiteral("CODE_PAGE_CHAR");
        return false;
    }
    // The digest is taken over the encoded bytes, so for a password with non-ASCII letters it
    // depends on the code page. The password itself is not put into f here.
    f.passDigest = Md5Hex(password).toLatin1();
    const TransferOptions limits = params.readTransferLimits();
    f.maxGetInstr = limits.maxGetInstr;
    f.maxPostInstr = limits.maxPostInstr;
    f.maxFileSize = limits.maxFileSize;
    // Nothing is put between folder and name, so both folders have to end with a separator.
    f.filesFolder = params.settings()->shopFolder() + QStringLiteral("files");
    f.tempZipName = QFile::encodeName(ProgramPaths::programFolder() + QStringLiteral("TempZipFile.zip"));
    return true;
}

void RequestEngine::AimWorker(WebThread &w, const ConnectParams &params, const QString &scriptPath)
{
    const ConnectionTexts &c = params.connection;
    w.ProxyUser = c.proxyLogin;
    w.ProxyPass = c.proxyPassword;
    w.ProxyHost = c.proxy;
    w.ProxyPort = params.proxyPortNumber();
    w.Url = c.url + scriptPath;
}

void RequestEngine::SendRequest(const QString &scriptPath, const QString &command, const QString &options,
                                const QString &dataFile, const QByteArray &xmlText, const ExtractRule &extract,
                                const QStringList &paramList, const QStringList &fileList, QString &messageKey,
                                QString &answer, bool textAsStream)
{
    // Reset before the first exit, so that a refused call leaves nothing of an earlier answer to
    // be taken for its own.
    m_lastBytes.clear();
    m_lastFrom = 0;
    m_lastAnswer = AnswerSource();
    answer.clear();
    // The wait below runs an event loop, from which a timer or a click can call this method again.
    if (m_busy) {
        messageKey = QStringLiteral("ServerBusy");
        return;
    }
    if (!m_params) {
        messageKey = QStringLiteral("NoAnswer");
        return;
    }
    m_busy = true;

    QString details;
    if (!command.isEmpty())
        details += QStringLiteral(" Command: [") + command + QStringLiteral("]");
    if (!options.isEmpty())
        details += QStringLiteral(" + Options: [") + options + QStringLiteral("]");
    if (!dataFile.isEmpty())
        details += QStringLiteral(" + File: [") + QFileInfo(dataFile).fileName() + QStringLiteral("]");
    if (!fileList.isEmpty())
        details += QStringLiteral(" + Zipped files");
    if (!paramList.isEmpty()) {
        // The fields' names, never their values (a password may be one of them).
        QStringList names;
        for (const QString &line : paramList)
            names << line.section(QLatin1Char('='), 0, 0);
        details +=
            QStringLiteral(" + Strings values zipped to file [") + names.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (!xmlText.isEmpty())
        details += QStringLiteral(" + XML data zipped to file");
    m_log.append(stamp() + QStringLiteral(" Request =>") + details);

    RequestFields f;
    QString logText;
    if (!PrepareFields(*m_params, command, options, paramList, f, messageKey, answer, logText)) {
        finish(logText);
        return;
    }
    const TextCodec codec(m_params->codePage.toLatin1());
    const qint64 answerLimit = m_params->readTransferLimits().answerLimitBytes();
    f.dataFile = dataFile;
    f.xmlText = xmlText;
    f.fileList = fileList;

    WebThread *w = worker();
    AimWorker(*w, *m_params, scriptPath);
    w->Fields = f;
    w->SocketTimeoutMs = m_socketTimeoutMs;
    w->MaxAnswerBytes = answerLimit;

    // Cleared before the start, so that nothing the new request reports is wiped.
    m_requestDone = false;
    m_requestKilled = false;
    w->startRequest();
    m_started.start();
    // False only after KillRequest(), which retired w; its answer is not looked at.
    if (!ServerWaitLoop()) {
        messageKey = QStringLiteral("Terminated");
        finish(QStringLiteral("TERMINATED"));
        return;
    }

    // Beyond the bound nothing of the answer is taken: its size is what the user is told, in megabytes.
    const QString tooLargeText = QString::number(answerLimit / (1024 * 1024));
    // With a limit of 52428800 bytes the text is "50"; a part of a megabyte is dropped.
    if (w->AnswerTooLarge) {
        messageKey = QStringLiteral("AnswerTooLarge");
        answer = tooLargeText;
        finish(QStringLiteral("ANSWER_TOO_LARGE"));
        return;
    }
    // The answer is taken from the worker, not copied: from here on it is held once.
    const QByteArray raw = std::exchange(w->AnswerBody, QByteArray());
    const AnswerClass a = AnswerClassifier::locate(raw);
    // A view into raw, which has to live unchanged until the switch is done; assigning raw to
    // m_lastBytes shares the data and does not move it.
    const QByteArrayView payload = QByteArrayView(raw).sliced(a.payloadFrom);
    messageKey = a.messageKey;
    // Whichever branch unpacks reports an overrun in exceeded, which is judged once after the
    // switch.
    UnpackLimit unpackLimit{answerLimit};
    switch (a.kind) {
    case AnswerClass::Plain:
        m_lastBytes = raw;
        m_lastFrom = a.payloadFrom;
        if (messageKey.isEmpty() && textAsStream) {
            m_lastAnswer = {raw, a.payloadFrom, QString(), m_params->codePage.toLatin1(), 0};
            answer = preview(codec, payload);
        } else {
            // A failure's text goes into a message box: its beginning says what went wrong.
            answer = messageKey.isEmpty() ? codec.decode(payload) : preview(codec, payload);
        }
        // The holder's name travels in UTF-8 whatever the code page of the rest.
        if (messageKey == QLatin1String("TablesBusyFull"))
            answer = QString::fromUtf8(payload.first(qMin<qsizetype>(payload.size(), RequestLog::AnswerPreviewBytes)))
                         .trimmed();
        logText = preview(codec, raw);
        break;
    case AnswerClass::ZipFile: {
        m_lastBytes = raw;
        answer = preview(codec, raw);
        logText = QStringLiteral("ZIP_FILE");
        bool ok = true;
        QString refused;
        if (!extract.folder.isEmpty()) {
            // Only the names the request expects, and never the shop's own files.
            const QString shop = m_params->settings()->shopFolder();
            ok = ZipArchive::extractTo(
                payload, extract.folder, [&](const QString &relative) { return extract.accepts(relative, shop); },
                &refused, nullptr, &unpackLimit);
        } else if (chooseZipFile) {
            // An empty name means nothing was chosen: ok stays true, and the archive is still at
            // hand in m_lastBytes.
            const QString target = chooseZipFile();
            if (!target.isEmpty()) {
                QSaveFile out(target);
                // A short write or a failed commit leaves an existing file at target as it was.
                ok = out.open(QIODevice::WriteOnly) && out.write(payload.data(), payload.size()) == payload.size() &&
                     out.commit();
            }
        }
        // Tested before ok, because a refused entry can be named to the user.
        if (!refused.isEmpty()) {
            messageKey = QStringLiteral("ZipEntryRefused");
            answer = refused;
            logText = QStringLiteral("REFUSED_ZIP_FILE");
        } else if (!ok) {
            // The archive could not be unpacked or saved: nothing of it counts as received.
            messageKey = QStringLiteral("WrongZip");
            logText = QStringLiteral("WRONG_ZIP_FILE");
        }
        break;
    }
    case AnswerClass::ZipResult: {
        const QString entry = QString::fromLatin1(a.resultName) + QStringLiteral(".xml");
        bool read = false;
        if (textAsStream) {
            // The archive and its entry are opened, and the size the entry announces checked, now; the rest
            // is unpacked as the caller reads it.
            const AnswerSource source{raw, a.payloadFrom, entry, m_params->codePage.toLatin1(), answerLimit};
            const AnswerStream probe(source);
            // Carries the stream's own verdict into unpackLimit, so both ways of reading end in
            // the same check below.
            unpackLimit.exceeded = probe.messageKey() == QLatin1String("AnswerTooLarge");
            read = !probe.failed();
            if (read) {
                m_lastAnswer = source;
                answer = AnswerStream::preview(source);
            }
        } else {
            QByteArray xml;
            read = ZipArchive::readEntry(payload, entry, &xml, nullptr, &unpackLimit);
            if (read) {
                m_lastBytes = xml;
                answer = codec.decode(xml);
            }
        }
        if (read) {
            logText = QStringLiteral("ZIP_RESULT");
        } else {
            m_lastBytes = raw;
            answer = preview(codec, raw);
            messageKey = QStringLiteral("WrongZip");
            logText = QStringLiteral("WRONG_ZIP_RESULT");
        }
        break;
    }
    }
    // Has to come after the switch because it overrides what the branches set: an oversized result
    // may already be marked WrongZip there, with raw kept in m_lastBytes.
    if (unpackLimit.exceeded) {
        m_lastBytes.clear();
        m_lastFrom = 0;
        m_lastAnswer = AnswerSource();
        messageKey = QStringLiteral("AnswerTooLarge");
        answer = tooLargeText;
        logText = QStringLiteral("ANSWER_TOO_LARGE");
    }
    finish(logText);
}

// m_started has to be running and both flags cleared before the call. Returns false when the
// request was killed.
bool RequestEngine::ServerWaitLoop()
{
    QEventLoop loop;
    m_waitLoop = &loop;
    bool warned = false;
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, &loop, [&] {
        // Whole seconds are compared: with m_longWaitSeconds at 30 the warning is due from 31000
        // ms, not from 30001.
        if (!warned && m_started.elapsed() / 1000 > m_longWaitSeconds) {
            // Set before the call: onLongWait may open a dialog with its own event loop, in which
            // this timer goes on firing.
            warned = true;
            if (onLongWait)
                onLongWait();
        }
        if (m_requestDone || m_requestKilled)
            loop.quit();
    });
    tick.start();
    // quit() has no effect on a loop that has not started, so flags already set have to be seen
    // here.
    if (!m_requestDone && !m_requestKilled)
        loop.exec();
    // loop dies with this method, and the places that quit it through m_waitLoop test for null.
    m_waitLoop = nullptr;
    return !m_requestKilled;
}

// Does nothing when no request runs or one was already killed. Retiring the worker makes a late
// requestDone from it count for nothing; m_busy stays set until SendRequest() comes back from the
// wait and calls finish().
void RequestEngine::KillRequest()
{
    if (!m_busy || m_requestKilled)
        return;
    m_slots.retireCurrent();
    m_requestKilled = true;
    if (m_waitLoop)
        m_waitLoop->quit();
}
