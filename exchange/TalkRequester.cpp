/*
 * Runs one request at a time from start() to a single outcome. start() prepares the fields, hands
 * them to the current worker of m_slots and arms m_limit. The outcome then comes from
 * workerDone(), from abandon() when the limit fires, or from a queued call when the fields could
 * not be prepared, and all three go through finish(), which records the message and calls the
 * callback. cancel() bypasses finish(), so no callback runs. m_inFlight guards every path, so
 * whichever ending comes second finds nothing to do.
 */
#include "TalkRequester.h"

#include "AnswerClassifier.h"
#include "ConnectParams.h"
#include "RequestEngine.h"
#include "RequestEnvelope.h"
#include "RequestLog.h"
#include "WebThread.h"
#include "platform/os/TextCodec.h"
#include "platform/zip/ZipArchive.h"

TalkRequester::TalkRequester(QObject *parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &TalkRequester::abandon);
}

TalkRequester::~TalkRequester()
{
    m_done = nullptr;
}

WebThread *TalkRequester::worker()
{
    return m_slots.current(
        [this](WebThread *w) { connect(w, &WebThread::requestDone, this, [this, w] { workerDone(w); }); });
}

bool TalkRequester::start(const QString &scriptPath, const QString &command, const QString &options, Done done)
{
    if (m_inFlight || !m_params)
        return false;
    QString details;
    if (!command.isEmpty())
        details += QStringLiteral(" Command: [") + command + QStringLiteral("]");
    if (!options.isEmpty())
        details += QStringLiteral(" + Options: [") + options + QStringLiteral("]");
    if (m_log)
        m_log->append(RequestEngine::stamp() + QStringLiteral(" Request =>") + details);

    m_inFlight = true;
    const quint64 serial = ++m_serial;
    m_done = std::move(done);
    // The code page, like the answer limit below, is kept from the moment of sending, so the
    // answer is decoded with the settings its request used even if they change meanwhile.
    m_codePage = m_params->codePage.toLatin1();
    RequestFields fields;
    QString messageKey;
    QString answer;
    QString logText;
    if (!RequestEngine::PrepareFields(*m_params, command, options, {}, fields, messageKey, answer, logText)) {
        // Nothing went out; the caller hears of it from the event loop, as of any other failure.
        QTimer::singleShot(0, this, [this, logText, messageKey, serial] {
            // cancel() and a new start() can both run before this queued call. With serial 4
            // captured and m_serial already 5, the failure of request 4 must not end request 5.
            if (m_inFlight && serial == m_serial)
                finish({QString(), logText, messageKey});
        });
        return true;
    }
    WebThread *w = worker();
    RequestEngine::AimWorker(*w, *m_params, scriptPath);
    w->Fields = fields;
    // The gateway's bound on answers holds for the talk's too.
    m_answerLimit = m_params->readTransferLimits().answerLimitBytes();
    w->MaxAnswerBytes = m_answerLimit;
    w->startRequest();
    // The extra second makes the wait exceed the limit: the default of 10 gives 11000 ms.
    m_limit.start((m_limitSeconds + 1) * 1000);
    return true;
}

void TalkRequester::workerDone(WebThread *worker)
{
    // A signal from a retired worker may still arrive while a newer request is in flight, so the
    // sender must be the current worker too.
    if (!m_inFlight || !m_slots.isCurrent(worker))
        return;
    if (worker->AnswerTooLarge) {
        finish({QString(), QStringLiteral("ANSWER_TOO_LARGE"), QStringLiteral("AnswerTooLarge")});
        return;
    }
    finish(classify(worker->AnswerBody, m_codePage, m_answerLimit));
}

void TalkRequester::retire()
{
    m_limit.stop();
    m_slots.retireCurrent();
}

void TalkRequester::abandon()
{
    if (!m_inFlight)
        return;
    // The worker is retired before finish(), because the callback may start a new request, whose
    // timer and worker a later retire() would take away.
    retire();
    finish({QString(), QStringLiteral("TERMINATED"), QStringLiteral("Terminated")});
}

void TalkRequester::cancel()
{
    if (!m_inFlight)
        return;
    m_done = nullptr;
    retire();
    m_inFlight = false;
    if (m_log)
        m_log->append(RequestEngine::stamp() + QStringLiteral(" Answer => TERMINATED"));
}

void TalkRequester::finish(const Outcome &outcome)
{
    m_limit.stop();
    m_inFlight = false;
    m_lastKey = outcome.messageKey;
    m_lastText = outcome.messageText;
    if (m_log)
        m_log->append(RequestEngine::stamp() + QStringLiteral(" Answer => ") + outcome.logText);
    // The callback may start the next request.
    Done done = std::move(m_done);
    // Emptied before the call, so that a callback stored by a nested start() is not wiped
    // afterwards.
    m_done = nullptr;
    if (done)
        done(outcome.returnValue);
}

TalkRequester::Outcome TalkRequester::classify(const QByteArray &answer, const QByteArray &codePage, qint64 unpackLimit)
{
    const TextCodec codec(codePage);
    const AnswerClass a = AnswerClassifier::classify(answer);
    // A payload shorter than the answer means text followed the keyword, and only then is there a
    // message text.
    if (!a.messageKey.isEmpty())
        return {QString(), RequestEngine::preview(codec, answer), a.messageKey,
                a.payload.size() < answer.size() ? codec.decode(a.payload) : QString()};
    switch (a.kind) {
    case AnswerClass::Plain:
        return {codec.decode(a.payload), RequestEngine::preview(codec, answer)};
    case AnswerClass::ZipResult: {
        QByteArray xml;
        // Without a positive limit the default of TransferOptions bounds the unpacked size.
        UnpackLimit limit{unpackLimit > 0 ? unpackLimit : TransferOptions().answerLimitBytes()};
        if (ZipArchive::readEntry(a.payload, QString::fromLatin1(a.resultName) + QStringLiteral(".xml"), &xml, nullptr,
                                  &limit))
            return {codec.decode(xml), QStringLiteral("ZIP_RESULT")};
        return {QString(), QStringLiteral("WRONG_ZIP_RESULT"), QStringLiteral("WrongZip")};
    }
    case AnswerClass::ZipFile:
        break;
    }
    return {QString(), QStringLiteral("ZIP_FILE"), QStringLiteral("UnknowAnswer")};
}
