/*
 * Collects clipboard content in m_pending and hands it to the system clipboard in one piece. Open
 * and Close count their nesting in m_opened; commit runs when the count returns to zero, or at
 * once for a Clear or SetText outside a pair. A newly made QMimeData gets the locale entry
 * straight away, before text is added. During static initialisation a writer is registered that
 * sends the platform's text copies through instance().
 */
#include "shell/TRusClipboard.h"

#include "platform/os/TextCodec.h"
#include "platform/ui/ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

const char *const TRusClipboard::LocaleFormat = "application/x-kshop-locale";

namespace {

// From the program's start every text the platform's widgets copy goes through the clipboard object.
[[maybe_unused]] const bool installed = [] {
    SetClipboardTextWriter([](const QString &text) {
        TRusClipboard &clipboard = TRusClipboard::instance();
        clipboard.Open();
        clipboard.Clear();
        clipboard.SetText(text);
        clipboard.Close();
    });
    return true;
}();

// Shifting out one byte at a time keeps the result independent of the machine's byte order: 1049
// is 0x0419 and gives the bytes 19 04 00 00.
QByteArray localeBytes(quint32 locale)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((locale >> (8 * i)) & 0xff);
    return bytes;
}

} // namespace

TRusClipboard::TRusClipboard() = default;
TRusClipboard::~TRusClipboard() = default;

TRusClipboard &TRusClipboard::instance()
{
    static TRusClipboard clipboard;
    return clipboard;
}

void TRusClipboard::Open()
{
    ++m_opened;
    AddClipboardLocale(RussianLocale);
}

void TRusClipboard::Close()
{
    if (m_opened == 0)
        return;
    AddClipboardLocale(RussianLocale);
    if (--m_opened == 0)
        commit();
}

void TRusClipboard::AddClipboardLocale(quint32 locale)
{
    m_locale = locale;
    if (m_pending)
        m_pending->setData(QString::fromLatin1(LocaleFormat), localeBytes(locale));
}

void TRusClipboard::Clear()
{
    m_pending = std::make_unique<QMimeData>();
    AddClipboardLocale(m_locale);
    if (m_opened == 0)
        commit();
}

void TRusClipboard::SetText(const QString &text)
{
    if (!m_pending) {
        m_pending = std::make_unique<QMimeData>();
        AddClipboardLocale(m_locale);
    }
    m_pending->setText(text);
    if (m_opened == 0)
        commit();
}

void TRusClipboard::SetText8(const QByteArray &bytes, const QByteArray &codePage)
{
    const QByteArray name = codePage.isEmpty() || !TextCodec::isKnown(codePage) ? QByteArray("windows-1251") : codePage;
    SetText(TextCodec(name).decode(bytes));
}

QString TRusClipboard::AsText() const
{
    // Text still being collected comes first, so a read between Open and Close sees what was just
    // set.
    if (m_pending && m_pending->hasText())
        return m_pending->text();
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

quint32 TRusClipboard::ClipboardLocale()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    const QByteArray bytes = data ? data->data(QString::fromLatin1(LocaleFormat)) : QByteArray();
    if (bytes.size() != 4)
        return 0;
    quint32 locale = 0;
    // The cast through quint8 keeps a byte of 0x80 or more from being sign-extended into the
    // higher bits where char is signed.
    for (int i = 0; i < 4; ++i)
        locale |= quint32(quint8(bytes[i])) << (8 * i);
    return locale;
}

void TRusClipboard::commit()
{
    if (!m_pending)
        return;
    // A clipboard the program cannot reach (no application yet) only loses the text; it never fails.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(m_pending.release());
    // setMimeData takes ownership of the released object, so this frees something only when there
    // was no clipboard to take it.
    m_pending.reset();
}
