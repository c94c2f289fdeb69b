#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QMimeData;

// The program's clipboard object. The clipboard carries Unicode text here, so the Russian locale that other
// programs would read 8-bit text with is kept as the object's record and travels with every text the
// program puts on the clipboard, in the format LocaleFormat (the locale identifier as 4 bytes, least
// significant first). 8-bit texts of the database or the server reach the clipboard decoded with the
// shop's code page. Open and Close nest; what is written between the outermost pair goes to the clipboard
// at the outermost Close, with the locale entry; a write outside any pair goes at once.
//
//     TRusClipboard clipboard;
//     clipboard.Open();
//     clipboard.Clear();
//     clipboard.SetText(lines);
//     clipboard.Close();
class TRusClipboard
{
public:
    static constexpr quint32 RussianLocale = 1049;
    static const char *const LocaleFormat;

    TRusClipboard();
    ~TRusClipboard();
    TRusClipboard(const TRusClipboard &) = delete;
    TRusClipboard &operator=(const TRusClipboard &) = delete;

    // The program's global clipboard object, which the platform's widgets write their texts through.
    static TRusClipboard &instance();

    void Open();
    void Close();
    // Records the locale and puts its entry on what is being written.
    void AddClipboardLocale(quint32 locale);
    quint32 locale() const { return m_locale; }

    // Empties what is being written.
    void Clear();
    void SetText(const QString &text);
    // An 8-bit text decoded with the code page (windows-1251 when empty or unknown).
    void SetText8(const QByteArray &bytes, const QByteArray &codePage);
    // The clipboard's text, whoever wrote it.
    QString AsText() const;
    // The locale entry on the clipboard, 0 when it carries none.
    static quint32 ClipboardLocale();

private:
    void commit();

    int m_opened = 0;
    quint32 m_locale = RussianLocale;
    std::unique_ptr<QMimeData> m_pending;
};
