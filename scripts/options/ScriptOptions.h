#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class ShopSettings;
class SyntaxEditor;

// The scripts window's editor and encoder settings, Shop.ini [Scripts], as texts ("True"/"False" for the
// boxes). Numbers that are not numbers fall back when they are applied, not when they are read.
struct ScriptOptions
{
    bool autoIndent = true;
    bool autoUnicode = false;
    QString blockIndent = QStringLiteral("2");
    QString tabList = QStringLiteral("4");
    QString tabMode = QStringLiteral("2");
    QString encodePath = QStringLiteral("C:\\Program Files\\ionCube PHP Encoder 6.5\\ioncube_encoder5.exe");
    QString encodeOption = QStringLiteral("--obfuscate linenos {INFILE} -o {OUTFILE}");
    QString encodeLockKey = QStringLiteral("ionCube Loader");
    bool encodeWarn = true;
    bool encodePassShow = true;

    static ScriptOptions read(const ShopSettings &settings);
    // What Reset puts into the dialog: the defaults, with Unicode on.
    static ScriptOptions shipped();
    void write(ShopSettings &settings) const;

    // The tab modes of the editor, by TabMode's number.
    enum TabMode { DialogTabs = 0, SmartTabs = 1, Spaces = 2, TabChars = 3 };
    static int blockIndentOf(const QString &text);
    static int tabModeOf(const QString &text);
    // The first stop of the tab list (4 when there is none).
    static int tabWidthOf(const QString &tabList);

    // The pass phrase of the archived sources: the default (KShop.ini [Scripts] DefaultPassPhrase), and the
    // one kept in the secret store under the short version and the shop folder without its separators.
    static QString defaultPassPhrase(const ShopSettings &settings);
    static QString passPhraseKey(const QString &shopFolder);
    static bool secretsAvailable();
    static std::optional<QString> storedPassPhrase(const QString &shopFolder);
    static bool storePassPhrase(const QString &shopFolder, const QString &phrase, QString *error = nullptr);
    // The code page of the connection settings (windows-1251 without them), in which a pass phrase becomes
    // the bytes of its digest.
    static QByteArray wireCodePage();
};

// Sets an editor's automatic indent, block indent, tab stops and tab mode from Shop.ini [Scripts].
void ApplyEditorOptions(SyntaxEditor *editor, const ShopSettings &settings);
void ApplyEditorOptions(SyntaxEditor *editor, const ScriptOptions &options);
