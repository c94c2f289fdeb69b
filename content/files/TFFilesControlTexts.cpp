/*
 * Moves one stored file's text between disk, editor and the current FDSFiles row, and keeps the
 * row's profile text. loadText leaves the encoding it found in m_textEncoding, and saveText writes
 * with it, so a save is only meaningful after a load of the same row. A save puts the bytes under
 * a new time's path and then points the row at that time. m_textChanged and m_formatChanged are
 * cleared only once the row has been posted.
 */
#include "content/files/TFFilesControl.h"

#include "platform/db/FbDataSet.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/LanguageSet.h"
#include "ui_TFFilesControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The text page and the profile text page of the site files window.

bool TFFilesControl::loadText()
{
    if (!FDSFiles->isActive() || FDSFiles->isEmpty()) {
        LangMessage(LangMessages, QStringLiteral("FileLoadError"), {}, windowTitle(), ModalLayer::MbIconError, this);
        return false;
    }
    // A row with a BASE_ID is only shown: the editor is read-only and saving is off, and saveText
    // refuses such a row on its own account as well.
    const bool onServer = !FDSFiles->isNull(QStringLiteral("BASE_ID"));
    ui->SMTxt->setReadOnly(onServer);
    action(QStringLiteral("ATxtSave"))->setEnabled(!onServer);
    ui->LCanTXTEdit->setVisible(onServer);
    QFile file(currentLocalFile());
    TextFileText text;
    if (!file.open(QIODevice::ReadOnly) || !TextFileText::decode(file.readAll(), codePage(), &text)) {
        LangMessage(LangMessages, QStringLiteral("FileLoadError"), {}, windowTitle(), ModalLayer::MbIconError, this);
        return false;
    }
    m_textEncoding = text.encoding;
    m_loadingText = true;
    SyntaxLexers::apply(ui->SMTxt, SyntaxLexers::forFileName(FDSFiles->asString(QStringLiteral("FILE_NAME"))));
    ui->SMTxt->setText(text.text);
    // Without this, undo could go back past the load and bring up the text the editor held before.
    ui->SMTxt->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_loadingText = false;
    m_textChanged = false;
    return true;
}

void TFFilesControl::ATxtSaveExecute()
{
    // A failed save leaves the page as it is, so the typed text stays in view.
    if (action(QStringLiteral("ATxtSave"))->isEnabled() && saveText()) {
        LangMessage(LangMessages, QStringLiteral("TxtSaved"), {}, windowTitle(), ModalLayer::MbIconInformation, this);
        ui->PCFiles->setCurrentIndex(PageFiles);
    }
}

bool TFFilesControl::saveText()
{
    if (!FDSFiles->isActive() || FDSFiles->isEmpty() || !FDSFiles->isNull(QStringLiteral("BASE_ID")))
        return false;
    const QString name = FDSFiles->asString(QStringLiteral("FILE_NAME"));
    // Taken once and used for both the path and UPLOAD_TIME; two readings could differ, and the
    // row would then name a path with no file.
    const QDateTime time = FileStoreTime();
    QByteArray bytes;
    QString bad;
    // Encoding comes before anything is written, so a character the code page lacks leaves both
    // disk and row untouched.
    if (!TextFileText::encode(ui->SMTxt->text(), m_textEncoding, codePage(), &bytes, &bad)) {
        LangMessage(LangMessages, QStringLiteral("TxtCodePageError"), {bad, QString::fromLatin1(codePage())},
                    windowTitle(), ModalLayer::MbIconError, this);
        return false;
    }
    const QString path = localFile(time, name);
    // QSaveFile puts the bytes in place only on commit, so a short write leaves no partial file
    // under this path.
    QSaveFile out(path);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()) || !out.open(QIODevice::WriteOnly) ||
        out.write(bytes) != bytes.size() || !out.commit()) {
        LangMessage(LangMessages, QStringLiteral("TxtSaveError"), {QDir::toNativeSeparators(path)}, windowTitle(),
                    ModalLayer::MbIconError, this);
        return false;
    }
    // The copy of the old time stays in its own folder; the row now names the new one.
    if (!FDSFiles->edit() || !FDSFiles->setValue(QStringLiteral("UPLOAD_OK"), 2) ||
        !FDSFiles->setValue(QStringLiteral("FILE_SIZE"), bytes.size()) ||
        !FDSFiles->setValue(QStringLiteral("UPLOAD_TIME"), time) || !FDSFiles->post()) {
        // The row was not posted, so m_textChanged is left alone and the text still counts as
        // unsaved.
        FDSFiles->cancel();
        return false;
    }
    m_textChanged = false;
    return true;
}

void TFFilesControl::AFormatSaveExecute()
{
    if (saveFormat())
        LangMessage(LangMessages, QStringLiteral("FormatSaved"), {}, windowTitle(), ModalLayer::MbIconInformation,
                    this);
}

bool TFFilesControl::saveFormat()
{
    if (!FDSFiles->isActive() || FDSFiles->isEmpty())
        return false;
    // BASE_ID is not looked at here: unlike the file's text, the profile text can be saved for a
    // row that has one.
    if (!FDSFiles->edit() || !FDSFiles->setValue(QStringLiteral("FORMAT_XML"), ui->SMFormat->text()) ||
        !FDSFiles->post()) {
        FDSFiles->cancel();
        return false;
    }
    m_formatChanged = false;
    return true;
}
