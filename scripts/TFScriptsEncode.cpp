// The scripts window's PHP encoding: the source archived into ORIGINAL and the text encoded by the outside
// encoder before a save, the source restored from ORIGINAL; and the editor options applied to the editors.
#include "scripts/TFScripts.h"

#include "platform/db/FbDataSet.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxKeyMap.h"
#include "platform/editor/SyntaxManager.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/ScriptKinds.h"
#include "scripts/editor/ScriptArchive.h"
#include "scripts/editor/ScriptEncoder.h"
#include "scripts/options/ScriptOptions.h"
#include "scripts/options/TFScriptsOptions.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "ui_TFScripts.h"

#include <QGuiApplication>
#include <QStringDecoder>
#include <QTreeWidgetItem>

namespace {

// Callers need no null check: without main services they get a default-constructed ScriptOptions.
ScriptOptions currentOptions()
{
    MainServices *main = MainServices::instance();
    return main ? ScriptOptions::read(main->settings()) : ScriptOptions();
}

QString defaultPhrase()
{
    MainServices *main = MainServices::instance();
    return main ? ScriptOptions::defaultPassPhrase(main->settings()) : QString();
}

// Hands back no value, rather than an empty phrase, when main services are missing or secrets are
// unavailable, so the archive's password code can tell the two apart. Its callers pass it on
// together with defaultPhrase().
std::optional<QString> storedPhrase()
{
    MainServices *main = MainServices::instance();
    if (!main || !ScriptOptions::secretsAvailable())
        return std::nullopt;
    return ScriptOptions::storedPassPhrase(main->shopFolder());
}

// A text in the code page, or UTF-8 when the code page cannot hold one of its characters.
QByteArray encodeText(const QString &text, const QByteArray &codePage)
{
    QByteArray out;
    TextCodec codec(codePage);
    // UTF-8 skips the codec altogether. When the codec is invalid or the encode fails, the whole
    // text goes out as UTF-8, not just the character that did not fit.
    if (codePage.compare("UTF-8", Qt::CaseInsensitive) != 0 && codec.isValid() && codec.encode(text, &out))
        return out;
    return text.toUtf8();
}

// A code page the codec does not know is read as UTF-8, where malformed bytes become replacement
// characters instead of a failure.
QString decodeText(const QByteArray &bytes, const QByteArray &codePage)
{
    if (codePage.compare("UTF-8", Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(bytes);
    TextCodec codec(codePage);
    return codec.isValid() ? codec.decode(bytes) : QString::fromUtf8(bytes);
}

// Archived sources are UTF-8; one that is not (made by another tool) is read in the wire code page.
QString decodeSource(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held for a next call, so a source that is not whole UTF-8 is noticed below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The QString type matters: decode() returns a lazy object, and the conversion that sets the
    // error flag runs when it becomes a QString. With auto, hasError() would be asked before
    // anything was decoded.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? decodeText(bytes, ScriptOptions::wireCodePage()) : text;
}

// Qt stacks override cursors, so every set needs one restore, which the destructor gives on each
// return path. Code that shows a message inside the scope restores and sets again, leaving one
// cursor for the destructor to remove.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// Only the value 1 selects UTF-8; 0 or another number falls to the wire code page.
QByteArray TFScripts::contentCodePage(int unicodeOn) const
{
    return unicodeOn == 1 ? QByteArray("UTF-8") : ScriptOptions::wireCodePage();
}

// Encoding is a variant of the ordinary save: after the checks, m_encode is raised for the length
// of one AContentSaveExecute() call. A refusal in any check returns before the flags are touched.
void TFScripts::AContentEncoderExecute()
{
    if (!action("AContentEncoder")->isEnabled() || m_editorId == 0)
        return;
    if (FDSScripts->isActive())
        FDSScripts->postPending();
    const ScriptOptions options = currentOptions();
    if (options.encodeWarn &&
        LangMessage(LangMessages, QStringLiteral("EncodeWarn"), {}, windowTitle(), ModalLayer::MbYesNo | ModalLayer::MbIconWarning,
                    this) != ModalLayer::IdYes)
        return;
    // An unset key has to be skipped first, because contains() finds an empty string in any text
    // and would block every encoding. The text searched is the one on the screen.
    if (!options.encodeLockKey.isEmpty() && ui->SyntaxMemo->text().contains(options.encodeLockKey)) {
        LangMessage(LangMessages, QStringLiteral("EncodeStop"), {m_editorNode ? m_editorNode->text(0) : QString()},
                    windowTitle(), ModalLayer::MbIconWarning, this);
        return;
    }
    m_saveAll = false;
    m_encode = true;
    AContentSaveExecute();
    m_encode = false;
}

// The order protects the source: it is packed into ORIGINAL and posted before the encoder starts,
// and CONTENT is replaced only after a successful run. A failed or stopped run therefore returns
// false with CONTENT as it was, though ORIGINAL already holds the new archive.
bool TFScripts::archiveAndEncode()
{
    if (!locateRow(m_editorId))
        return false;
    WaitCursor wait;
    const ScriptOptions options = currentOptions();
    const QString name = FDSScripts->asString(QStringLiteral("NAME"));
    const QString content = FDSScripts->asString(QStringLiteral("CONTENT"));
    const QByteArray codePage = contentCodePage(FDSScripts->asInt(QStringLiteral("UNICODE_ON")));

    QString original;
    QString error;
    // The archive takes UTF-8 whatever the row's code page, which is the encoding decodeSource()
    // tries first. The encoder further down gets the row's code page instead.
    if (!ScriptArchive::pack(name, content.toUtf8(), ScriptArchive::password(storedPhrase(), defaultPhrase(), ScriptOptions::wireCodePage()),
                             &original, &error)) {
        // The wait cursor is lifted for the message and set again afterwards, so that the
        // destructor of wait still has its own to remove.
        QGuiApplication::restoreOverrideCursor();
        LangMessage(LangMessages, QStringLiteral("EncodeError"), {error}, windowTitle(), ModalLayer::MbIconError, this);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
    FDSScripts->setValue(QStringLiteral("ORIGINAL"), original);
    if (!FDSScripts->post())
        return false;

    ScriptEncoder encoder;
    // Cleared before the run, or a stop left from an earlier one would end this one too.
    m_encoderStop = false;
    encoder.setStop([this] { return m_encoderStop; });
    QByteArray encoded;
    // Nothing in the window changes the text while the encoder reads it.
    setEnabled(false);
    const bool ok = encoder.run(options.encodePath, options.encodeOption, encodeText(content, codePage), &encoded);
    setEnabled(true);
    // Stopped by the window's close or the program's end: nobody is there to be told.
    if (!ok && encoder.failure() == ScriptEncoder::Stopped)
        return false;
    if (!ok) {
        QGuiApplication::restoreOverrideCursor();
        // Indexed by the number of ScriptEncoder's failure, so the order must follow that enum:
        // failure 5 looks up EncoderExitCode. When the language set has no such text, the
        // encoder's own errorString() is shown.
        static const char *const reasons[] = {"",         "EncoderFolder",   "EncoderInput",    "EncoderNotStarted",
                                              "EncoderStopped", "EncoderExitCode", "EncoderNoOutput", "EncoderEmptyOutput"};
        const QString reason = LangText(LangMessages, QLatin1String(reasons[encoder.failure()]));
        LangMessage(LangMessages, QStringLiteral("EncodeError"),
                    {reason.isEmpty() ? encoder.errorString() : FormatMessage(reason, {encoder.failureDetail()})},
                    windowTitle(), ModalLayer::MbIconError, this);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
    // After the long run the row is looked up again instead of being taken as still current; if it
    // is gone, the encoded text is dropped before the editor changes.
    if (!locateRow(m_editorId))
        return false;
    const QString text = decodeText(encoded, codePage);
    showText(text, 0);
    FDSScripts->setValue(QStringLiteral("CONTENT"), text);
    FDSScripts->setValue(QStringLiteral("SAVE_STATE"), QStringLiteral("0"));
    return FDSScripts->post();
}

void TFScripts::AContentFromOriginalExecute()
{
    if (!action("AContentFromOriginal")->isEnabled() || m_editorId == 0)
        return;
    SyntaxMemoExit();
    const QString name = FDSScripts->asString(QStringLiteral("NAME"));
    // Only a row with a change on it asks first; with WAS_CHANGE at 0 the restore goes ahead
    // without a question.
    if (FDSScripts->asInt(QStringLiteral("WAS_CHANGE")) > 0 &&
        LangMessage(LangMessages, QStringLiteral("ClearContent"), {name}, windowTitle(),
                    ModalLayer::MbYesNo | ModalLayer::MbIconWarning, this) != ModalLayer::IdYes)
        return;
    QByteArray source;
    // No archive, another name or no fitting password: the row stays as it was, and nothing is said.
    if (ScriptArchive::restore(FDSScripts->asString(QStringLiteral("ORIGINAL")), name,
                               ScriptArchive::restorePasswords(storedPhrase(), defaultPhrase(), ScriptOptions::wireCodePage()),
                               &source)) {
        const QString text = decodeSource(source);
        // The restored text counts as a new change: the node turns bold and WAS_CHANGE becomes 1,
        // so a second restore asks before replacing it.
        setNodeBold(m_editorNode, true);
        showText(text, 0);
        FDSScripts->setValue(QStringLiteral("CONTENT"), text);
        FDSScripts->setValue(QStringLiteral("SAVE_STATE"), QStringLiteral("0"));
        FDSScripts->setValue(QStringLiteral("WAS_CHANGE"), 1);
        FDSScripts->post();
    }
    // Must follow showText(), since the table list is built from the editor's text. It also runs
    // when nothing was restored.
    storeIncludesAndTables();
}

void TFScripts::AScriptsOptionsExecute()
{
    SyntaxMemoExit();
    // The dialog is made once and kept, and the connection is made with it; connecting on each
    // call would refresh the dataset several times per save.
    if (!FScriptsOptions) {
        FScriptsOptions = new TFScriptsOptions(this);
        connect(FScriptsOptions, &TFScriptsOptions::saved, this, [this] {
            // Every row's Unicode setting has been rewritten under the row on view.
            if (FDSScripts->isActive())
                FDSScripts->refresh();
        });
    }
    FScriptsOptions->execute();
    // Both calls run however the dialog was closed, as its result is not looked at.
    TVScriptsChange();
    applyEditorSettings();
}

// Without DMMain the consoles keep their syntax and the key map is set from an empty text; without
// main services the editor options are left alone.
void TFScripts::applyEditorSettings()
{
    MainServices *main = MainServices::instance();
    SyntaxKeyMap keys;
    keys.setText(DMMain ? DMMain->SyntKeyMappingText : QString());
    for (bool local : {false, true}) {
        SyntaxEditor *console = consoleEditor(local);
        if (DMMain)
            DMMain->SyntaxManager->apply(console, local ? QStringLiteral("SQL") : QStringLiteral("MySQL SQL"));
    }
    for (SyntaxEditor *editor : {ui->SyntaxMemo, consoleEditor(false), consoleEditor(true)}) {
        if (main)
            ApplyEditorOptions(editor, main->settings());
        keys.apply(editor);
    }
    // The window's shortcuts win over the keys of the map.
    ui->SyntaxMemo->giveKeysTo(findChildren<QAction *>(Qt::FindDirectChildrenOnly));
}
