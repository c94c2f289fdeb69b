#pragma once

#include <QString>

class ShopSettings;

// The seven connection texts of a shop, as the settings dialog edits them.
struct ConnectionTexts
{
    QString url;
    QString login;
    QString password;
    QString proxy;
    QString port;
    QString proxyLogin;
    QString proxyPassword;

    bool operator==(const ConnectionTexts &) const = default;
};

// The transfer limits of the options page.
struct TransferOptions
{
    int maxGetInstr = 3000;
    int maxPostInstr = 1000;
    int maxFileSize = 500; // kilobytes
    int bufferSize = 16384;
    bool fileReSend = false;

    // The most an answer of the server may hold, on the wire or unpacked: four file batches or 32 KB per
    // row of a download request, whichever is more, but never under 256 MB nor over 2 GB.
    qint64 answerLimitBytes() const;

    bool operator==(const TransferOptions &) const = default;
};

// A shop's connection settings: the in-memory store that every request reads at the moment it is built,
// loaded from and saved to Shop.ini [Connect] and [DataTransfer]. The two passwords are kept, when the
// user asks for it, in the desktop's secret service keyed by program version and shop folder; never in a
// file. Without a secret service they are not kept, whatever PassSave says.
class ConnectParams
{
public:
    enum Preset { DialUp, DSL, BroadBand, T1 };

    // An empty secret folder means the user's config folder (where earlier builds kept a secrets file).
    explicit ConnectParams(ShopSettings *settings, const QString &secretFolder = QString());

    ShopSettings *settings() const { return m_settings; }

    ConnectionTexts connection;
    bool passSave = false;
    TransferOptions options;
    // The 8-bit code page of request texts, XML bodies and the password digest ([Connect] CodePage).
    QString codePage = QStringLiteral("windows-1251");

    // The connection page from the shop's settings; the passwords from protected storage when saving
    // them is on and a secret service answers, else empty.
    void loadConnection();
    // Whether a secret service answered at the last load; passwords can be saved only then.
    bool secretsAvailable() const { return m_secretsAvailable; }
    // The options page from [DataTransfer]; texts that are not numbers give the defaults.
    void loadOptions();
    // Writes both pages; the passwords go to protected storage only while saving them is on. False with
    // the error text when a file cannot be written.
    bool save(QString *error = nullptr);

    static TransferOptions presetOptions(Preset preset);
    // Sets the four numbers of a preset; the resend flag stays.
    void applyPreset(Preset preset);

    // Puts "http://" in front unless the address already starts with "http://" or "https://".
    static QString withScheme(const QString &url);
    // The proxy port as a number, 80 when the text is not one.
    int proxyPortNumber() const;
    // The limits the request engine sends, read from Shop.ini for every request.
    TransferOptions readTransferLimits() const;

    // The protected storage's service name: one per short program version.
    static QString storageService();
    // The key of a stored value for this shop ("Password", "ProxyPass").
    QString storageKey(const QString &value) const;

private:
    int readInt(const QString &key, int defaultValue) const;

    ShopSettings *m_settings;
    QString m_secretFolder;
    bool m_secretsAvailable = false;
};
