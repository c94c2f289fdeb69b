/*
 * Moves the editor and encoder settings between the shop's ini file and a plain struct, and
 * applies the editor part to a SyntaxEditor. Numbers stay as raw text in the struct; the ...Of
 * functions parse them with a fallback when ApplyEditorOptions needs them. Pass phrases take a
 * separate path through the secret store, under a key built from the version and the shop folder.
 */
#include "scripts/options/ScriptOptions.h"

#include "exchange/ConnectParams.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/os/SecretStore.h"
#include "shell/ShopSettings.h"
#include "Version.h"

#include <QRegularExpression>

namespace {

const QString kSection = QStringLiteral("Scripts");
const QString kDefaultPass = QStringLiteral("DavuVozur");

} // namespace

ScriptOptions ScriptOptions::read(const ShopSettings &s)
{
    ScriptOptions o;
    const auto text = [&](const char *key, const QString &d) { return s.ReadShopIni(kSection, QLatin1String(key), d); };
    const auto flag = [&](const char *key, bool d) { return ShopSettings::isTrue(text(key, ShopSettings::boolText(d))); };
    // Each member's initial value is also the default given to the ini lookup, so defaults are
    // changed in the struct, not here.
    o.autoIndent = flag("AutoIndentMode", o.autoIndent);
    o.autoUnicode = flag("AutoUnicode", o.autoUnicode);
    o.blockIndent = text("BlockIndent", o.blockIndent);
    o.tabList = text("TabList", o.tabList);
    o.tabMode = text("TabMode", o.tabMode);
    o.encodePath = text("EncodePath", o.encodePath);
    o.encodeOption = text("EncodeOption", o.encodeOption);
    o.encodeLockKey = text("EncodeLockKey", o.encodeLockKey);
    o.encodeWarn = flag("EncodeWarn", o.encodeWarn);
    o.encodePassShow = flag("EncodePassShow", o.encodePassShow);
    return o;
}

ScriptOptions ScriptOptions::shipped()
{
    ScriptOptions o;
    o.autoUnicode = true;
    return o;
}

void ScriptOptions::write(ShopSettings &s) const
{
    const auto text = [&](const char *key, const QString &v) { s.WriteShopIni(kSection, QLatin1String(key), v); };
    // The keys must be spelled as in read(), or a saved setting is not found again.
    text("AutoIndentMode", ShopSettings::boolText(autoIndent));
    text("AutoUnicode", ShopSettings::boolText(autoUnicode));
    text("BlockIndent", blockIndent);
    text("TabList", tabList);
    text("TabMode", tabMode);
    text("EncodePath", encodePath);
    text("EncodeOption", encodeOption);
    text("EncodeLockKey", encodeLockKey);
    text("EncodeWarn", ShopSettings::boolText(encodeWarn));
    text("EncodePassShow", ShopSettings::boolText(encodePassShow));
}

int ScriptOptions::blockIndentOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // " 8 " gives 8 and 0 is accepted; "40", "-1" and an empty text give 2.
    return ok && n >= 0 && n <= 32 ? n : 2;
}

int ScriptOptions::tabModeOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Only 0 to 3 are modes; "7" or "x" becomes Spaces.
    return ok && n >= DialogTabs && n <= TabChars ? n : Spaces;
}

int ScriptOptions::tabWidthOf(const QString &tabList)
{
    const QStringList stops = tabList.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    bool ok = false;
    // "8, 16" gives 8. An empty list leaves ok false, and so gives 4, as do "0" and "40".
    const int n = stops.isEmpty() ? 0 : stops.first().toInt(&ok);
    return ok && n > 0 && n <= 32 ? n : 4;
}

QString ScriptOptions::defaultPassPhrase(const ShopSettings &settings)
{
    return settings.ReadAppIni(kSection, QStringLiteral("DefaultPassPhrase"), kDefaultPass);
}

QString ScriptOptions::passPhraseKey(const QString &shopFolder)
{
    QString folder = shopFolder;
    folder.remove(QLatin1Char('/'));
    folder.remove(QLatin1Char('\\'));
    // For version 1.2.3, "C:\Shops\One" becomes "1.2.3C:ShopsOne". Changing this format or the
    // version makes phrases stored under the old key unreachable.
    return QStringLiteral("%1.%2.%3")
               .arg(kshop_version::major)
               .arg(kshop_version::minor)
               .arg(kshop_version::release) +
           folder;
}

bool ScriptOptions::secretsAvailable()
{
    return SecretStore(ConnectParams::storageService()).available();
}

std::optional<QString> ScriptOptions::storedPassPhrase(const QString &shopFolder)
{
    QString phrase;
    if (SecretStore(ConnectParams::storageService()).read(passPhraseKey(shopFolder), &phrase))
        return phrase;
    // No value means the read failed, which keeps it distinct from an empty phrase that was read.
    return std::nullopt;
}

bool ScriptOptions::storePassPhrase(const QString &shopFolder, const QString &phrase, QString *error)
{
    return SecretStore(ConnectParams::storageService()).write(passPhraseKey(shopFolder), phrase, error);
}

void ApplyEditorOptions(SyntaxEditor *editor, const ShopSettings &settings)
{
    ApplyEditorOptions(editor, ScriptOptions::read(settings));
}

void ApplyEditorOptions(SyntaxEditor *editor, const ScriptOptions &o)
{
    if (!editor)
        return;
    editor->setAutoIndent(o.autoIndent);
    editor->setIndentationWidth(ScriptOptions::blockIndentOf(o.blockIndent));
    editor->setTabWidth(ScriptOptions::tabWidthOf(o.tabList));
    // The switches below come from one number, so at most one is on: 3 turns on tab characters
    // alone, while 2 leaves them all off.
    const int mode = ScriptOptions::tabModeOf(o.tabMode);
    editor->setTabChangesFocus(mode == ScriptOptions::DialogTabs);
    editor->setIndentationsUseTabs(mode == ScriptOptions::TabChars);
    // Smart tabs: a Tab in the leading blanks indents to the next level, a Backspace there goes back one.
    editor->setTabIndents(mode == ScriptOptions::SmartTabs);
    editor->setBackspaceUnindents(mode == ScriptOptions::SmartTabs);
}

QByteArray ScriptOptions::wireCodePage()
{
    // Follows the connection dialog's current parameters, so the result can differ once that
    // dialog exists.
    return FConnectParam ? FConnectParam->params().codePage.toLatin1() : QByteArray("windows-1251");
}
