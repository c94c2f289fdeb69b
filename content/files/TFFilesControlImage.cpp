/*
 * Prepares a picture from the current file row and stores the result as that row's new file or as
 * a new row. AImgInitExecute loads the base picture into m_base, pageSettings gathers the controls
 * into a PictureSettings, and runPreview turns both into a JPEG at previewFile(), which the saves
 * take. m_previewOk tells whether that file came from the last run, so a save has to follow a
 * successful runPreview. m_settingPage and m_previewHeld keep changes made by the program from
 * starting previews. groupRun takes the selected rows through the same steps with one profile.
 */
#include "content/files/TFFilesControl.h"

#include "content/picture/JpegWriter.h"
#include "content/picture/PictureFormatXml.h"
#include "content/picture/PictureFrameView.h"
#include "content/picture/PicturePrepare.h"
#include "content/colour/TFColorPicker.h"
#include "content/files/TFFilesControlFrame.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/HtmlColor.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/WindowLooks.h"
#include "ui_TFFilesControl.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

// The picture preparation page of the site files window: its settings, the frame, the preview, the saves
// and the group runs.

void TFFilesControl::connectPage()
{
    // A setting changed by the user (the control has the focus) runs the preview; set by the program, not.
    connect(ui->TBAlpha, &QSlider::valueChanged, this, [this](int v) {
        // The number box follows the slider whoever moved it; only the preview depends on the
        // focus.
        ui->DBEAlpha->setValue(v);
        settingChangedByUser(ui->TBAlpha);
    });
    connect(ui->TBSharpen, &QSlider::valueChanged, this, [this](int v) {
        ui->DBESharpen->setValue(v);
        settingChangedByUser(ui->TBSharpen);
    });
    connect(ui->TBImgCompress, &QSlider::valueChanged, this, [this](int v) {
        ui->DBEImgCompress->setValue(v);
        settingChangedByUser(ui->TBImgCompress);
    });
    connect(ui->DBCBFilesMask, &QComboBox::activated, this, [this](int) {
        maskChanged();
        settingChangedByUser(ui->DBCBFilesMask);
    });
    connect(ui->DBCBMaskPos, &QComboBox::activated, this, [this](int) { settingChangedByUser(ui->DBCBMaskPos); });
    connect(ui->DBCBImgFinalSmart, &QCheckBox::clicked, this,
            [this]() { settingChangedByUser(ui->DBCBImgFinalSmart); });
    connect(ui->DBEImgBorder, &QSpinBox::textChanged, this, [this](const QString &) {
        // While a number is being retyped the box can be empty for a moment, and that state starts
        // no preview.
        if (!ui->DBEImgBorder->cleanText().isEmpty())
            settingChangedByUser(ui->DBEImgBorder);
    });
    connect(ui->BImgBack, &QToolButton::clicked, this, [this]() {
        PickEditColor(ui->CBImgBack);
        AImgPreviewExecute();
    });
    connect(ui->CBImgBack, &QLineEdit::textEdited, this, [this]() { PaintColorEdit(ui->CBImgBack); });
    connect(ui->CBImgBack, &QLineEdit::editingFinished, this, [this]() {
        // editingFinished also comes when the field merely loses the focus. The modified flag lets
        // one edit run one preview, and clearing it stops the next focus change from running
        // another.
        if (ui->CBImgBack->isModified()) {
            ui->CBImgBack->setModified(false);
            AImgPreviewExecute();
        }
    });
    connect(ui->DBCBImgProfile, &QComboBox::activated, this, [this](int) {
        // A profile sets many controls at once. The hold keeps them from starting previews of half
        // applied settings, and one preview runs after it is lifted.
        m_previewHeld = true;
        ApplyProfileXML(ui->DBCBImgProfile->value().toString());
        m_previewHeld = false;
        AImgPreviewExecute();
    });
    connect(ui->RGFrameKind, &RadioGroup::itemIndexChanged, this, [this](int kind) {
        // This signal has no focus test behind it, so m_settingPage alone tells the program's
        // changes from the user's.
        if (m_settingPage)
            return;
        ui->IBase->setFrameKind(kind);
        ui->DBCBPolyAuto->setEnabled(kind == PictureSettings::Polygon);
        AImgPreviewExecute();
    });
    for (QSpinBox *size : {ui->DBEImgFinalW, ui->DBEImgFinalH}) {
        connect(size, &QSpinBox::valueChanged, this, [this, size](int v) {
            // Starting a running QTimer restarts it, so digits typed quickly do not let it fire in
            // between. Values of 1 or less do not start it.
            if (!m_settingPage && size->hasFocus() && v > 1)
                TImgFinalSize->start();
        });
        size->installEventFilter(this);
    }
    connect(ui->DBCBPolyAuto, &QCheckBox::toggled, ui->IBase, &PictureFrameView::setAutoPoints);
    // The view only asks for the flip. The check box holds the state and hands it back to the view
    // through setAutoPoints, which keeps the two in step.
    connect(ui->IBase, &PictureFrameView::autoPointsToggled, ui->DBCBPolyAuto, &QCheckBox::toggle);
    connect(ui->IBase, &PictureFrameView::pointsChanged, ui->DBEPolyCount, &QSpinBox::setValue);
    connect(ui->IBase, &PictureFrameView::frameDrawn, this, &TFFilesControl::showFrameFields);
    connect(ui->IBase, &PictureFrameView::frameFinished, this, [this]() {
        // Without a profile the final size follows the new frame; with one chosen, the final size
        // on the page stays and only the picture is prepared again.
        if (ui->DBCBImgProfile->currentIndex() < 0)
            AImgScaleResetExecute();
        else
            AImgPreviewExecute();
    });
}

void TFFilesControl::settingChangedByUser(QWidget *control)
{
    // The focus stands for the user here: a control changed by code normally lacks it, and the two
    // flags cover the case where it has it.
    if (!m_settingPage && !m_previewHeld && control->hasFocus())
        AImgPreviewExecute();
}
PictureSettings TFFilesControl::pageSettings() const
{
    PictureSettings s;
    // An index other than Polygon, including -1 for no choice, counts as a rectangle.
    s.frameKind = ui->RGFrameKind->itemIndex() == PictureSettings::Polygon ? PictureSettings::Polygon
                                                                           : PictureSettings::Rectangle;
    // The QRect serves as a pair of corners here: right and bottom are stored as they are, and the
    // frame's width is right minus left. For left 10 and right 110 that is 100, while
    // QRect::width() would give 101.
    const QRect fields = ui->IBase->frameFields();
    s.left = fields.left();
    s.top = fields.top();
    s.right = fields.right();
    s.bottom = fields.bottom();
    s.polygon = ui->IBase->polygon().points();
    s.finalWidth = ui->DBEImgFinalW->value();
    s.finalHeight = ui->DBEImgFinalH->value();
    s.smart = ui->DBCBImgFinalSmart->isChecked();
    s.border = ui->DBEImgBorder->value();
    s.canvasColor = HTMLColorToColor(ui->CBImgBack->text()) & 0xFFFFFF;
    s.maskFile = ui->DBCBFilesMask->value().toString();
    // With no position chosen the index is -1, which becomes position 0.
    s.maskPos = qMax(0, ui->DBCBMaskPos->currentIndex());
    s.maskAlpha = ui->TBAlpha->value();
    s.sharpen = ui->TBSharpen->value();
    s.jpegQuality = ui->TBImgCompress->value();
    s.kindKey = ui->DBCBKindKey->value().toString();
    return s;
}

void TFFilesControl::putSettings(const PictureSettings &s, bool withFrame)
{
    // While this flag is set, the handlers of the frame kind, the final size and the other
    // settings do not react to the values put in below.
    m_settingPage = true;
    // A profile comes without a frame: ApplyProfileXML passes false, so the frame drawn on the
    // picture survives. The format of a prepared picture brings its own.
    if (withFrame) {
        ui->RGFrameKind->setItemIndex(s.frameKind);
        ui->IBase->setFrameKind(s.frameKind);
        ui->DBCBPolyAuto->setEnabled(s.frameKind == PictureSettings::Polygon);
        if (s.frameKind == PictureSettings::Polygon)
            ui->IBase->setPolygon(s.polygon);
        else
            ui->IBase->setFrameRect(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)));
    }
    setMaskValue(s.maskFile);
    ui->DBCBMaskPos->setCurrentIndex(s.maskPos);
    ui->TBAlpha->setValue(s.maskAlpha);
    ui->TBSharpen->setValue(s.sharpen);
    SetColorEditText(ui->CBImgBack, ColorToHex(s.canvasColor & 0xFFFFFF, QStringLiteral("#")));
    ui->DBEImgBorder->setValue(s.border);
    ui->TBImgCompress->setValue(s.jpegQuality);
    ui->DBEImgFinalW->setValue(s.finalWidth);
    ui->DBEImgFinalH->setValue(s.finalHeight);
    ui->DBCBImgFinalSmart->setChecked(s.smart);
    ui->DBCBKindKey->setValue(s.kindKey);
    // A slider signals only a real change, so a number box that differs from an unchanged slider
    // would keep its old number. Reading the sliders back also gives the boxes the values after
    // the sliders' range limits.
    ui->DBEAlpha->setValue(ui->TBAlpha->value());
    ui->DBESharpen->setValue(ui->TBSharpen->value());
    ui->DBEImgCompress->setValue(ui->TBImgCompress->value());
    m_settingPage = false;
    maskChanged();
}

// A mask value that no entry has leaves no entry chosen, which is no mask.
void TFFilesControl::setMaskValue(const QString &value)
{
    const int at = ui->DBCBFilesMask->keyItems().indexOf(value);
    ui->DBCBFilesMask->setCurrentIndex(at);
}

void TFFilesControl::maskChanged()
{
    // Entry 0 stands for no mask and -1 for no choice; both switch off transparency and position.
    // runPreview uses the same test.
    const bool mask = ui->DBCBFilesMask->currentIndex() > 0;
    for (QWidget *w : {static_cast<QWidget *>(ui->TBAlpha), static_cast<QWidget *>(ui->DBEAlpha),
                       static_cast<QWidget *>(ui->DBCBMaskPos)})
        w->setEnabled(mask);
}

void TFFilesControl::showFrameFields()
{
    const QRect f = ui->IBase->frameFields();
    ui->DBEImgBaseX->setValue(f.left());
    ui->DBEImgBaseY->setValue(f.top());
    ui->DBEImgBaseW->setValue(f.right());
    ui->DBEImgBaseH->setValue(f.bottom());
    // The last two boxes show the right and bottom edges, not a size. Corners 10,20 and 310,220
    // give 300 by 200 and the ratio 1.50; a frame without height shows 0 instead of dividing by
    // zero.
    const int height = f.bottom() - f.top();
    ui->DBEImgBaseProp->setText(height == 0 ? QStringLiteral("0")
                                            : QString::number(double(f.right() - f.left()) / height, 'f', 2));
}

// The result pane takes the height it had when the window last closed, once the page is laid out.
void TFFilesControl::placeImagePane()
{
    if (m_finalHeight <= 0)
        return;
    const QList<int> sizes = ui->SPImage->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The pane above keeps more than 100 pixels, or the sizes stay as they are. With 600 in total
    // and 200 wanted the split is 400 and 200; with 300 in total nothing moves.
    if (total > m_finalHeight + 100)
        ui->SPImage->setSizes({total - m_finalHeight, m_finalHeight});
    // Zero marks the height as used, so later calls leave a splitter the user has moved alone.
    m_finalHeight = 0;
}

void TFFilesControl::resetPage()
{
    ui->PCImgOptions->setCurrentIndex(0);
    ui->IBase->hide();
    // The actions go off before the defaults are put in, since AImgPreviewExecute does nothing
    // while its action is disabled. AImgInitExecute turns them on again once a picture is loaded.
    for (const char *name : {"AImgPreview", "AImgSave", "AImgCopySave"})
        action(QString::fromLatin1(name))->setEnabled(false);
    m_previewOk = false;
    ui->FFilesControlFrame->clearResult();
    ui->DBEBaseFileName->clear();
    PictureSettings defaults;
    defaults.finalWidth = 150;
    defaults.finalHeight = 150;
    defaults.kindKey =
        FDSFiles->isActive() && !FDSFiles->isEmpty() ? FDSFiles->asString(QStringLiteral("KIND_KEY")) : QString();
    defaults.maskFile = ui->DBCBFilesMask->keyItems().value(0);
    putSettings(defaults, true);
    ui->DBCBFilesMask->setCurrentIndex(ui->DBCBFilesMask->count() > 0 ? 0 : -1);
    ui->DBCBImgProfile->setCurrentIndex(-1);
    ui->DBCBPolyAuto->setChecked(false);
    // Setting the index by code does not emit activated, so the mask controls have to be brought
    // up to date by hand.
    maskChanged();
}

void TFFilesControl::AImgInitExecute()
{
    // The page is emptied before anything is loaded, so each failure below leaves m_base null and
    // the three actions disabled. groupRun relies on the null picture to see that loading failed.
    resetPage();
    m_base = QImage();
    m_baseFileId = 0;
    const auto fail = [this]() {
        report(QStringLiteral("FileLoadError"), ModalLayer::MbIconError);
        ui->IBase->clearPicture();
        // A group run stays on its page and goes on with the next file; a single load returns to
        // the list.
        if (!m_groupRunning)
            ui->PCFiles->setCurrentIndex(PageFiles);
    };
    if (!FDSFiles->isActive() || FDSFiles->isEmpty())
        return fail();
    QString path;
    // A prepared picture is made again from its parent, not from its own compressed result. When
    // the parent row is not there, the row's own file is the base.
    const bool hasParent =
        !FDSFiles->isNull(QStringLiteral("PARENT_ID")) && FDSParent->isActive() && !FDSParent->isEmpty();
    if (hasParent) {
        // This id becomes the parent of a saved copy. For row 57 with parent 12 it is 12, so a
        // copy made from 57 also hangs under 12.
        m_baseFileId = FDSParent->value(QStringLiteral("ID")).toLongLong();
        ui->DBEBaseFileName->setText(FDSParent->asString(QStringLiteral("REAL_NAME")));
        path = localFile(FDSParent->value(QStringLiteral("UPLOAD_TIME")).toDateTime(),
                         FDSParent->asString(QStringLiteral("FILE_NAME")));
    } else {
        m_baseFileId = FDSFiles->value(QStringLiteral("ID")).toLongLong();
        path = currentLocalFile();
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        return fail();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_base = readPicture(path);
    QApplication::restoreOverrideCursor();
    if (m_base.isNull())
        return fail();

    ui->IBase->show();
    ui->IBase->setPicture(m_base);
    m_settingPage = true;
    // The final size starts as the picture's own, say 800 by 600, in place of the 150 by 150 of
    // resetPage. The flag keeps the size timer from starting.
    ui->DBEImgFinalW->setValue(m_base.width());
    ui->DBEImgFinalH->setValue(m_base.height());
    m_settingPage = false;
    for (const char *name : {"AImgPreview", "AImgSave", "AImgCopySave"})
        action(QString::fromLatin1(name))->setEnabled(true);
    // A prepared picture is edited from the settings it was made with.
    if (!FDSFiles->isNull(QStringLiteral("PARENT_ID")))
        LoadFormatXML(FDSFiles->asString(QStringLiteral("FORMAT_XML")));
    // A group run has yet to apply its profile at this point and calls runPreview itself
    // afterwards.
    if (ui->PCFiles->currentIndex() == PageImage && !m_groupRunning)
        AImgPreviewExecute();
}

QString TFFilesControl::BuildFormatXML() const
{
    MainServices *main = MainServices::instance();
    // The leading colons reach the free function, which the member of the same name hides.
    // LoadFormatXML and ApplyProfileXML below need them for the same reason.
    return ::BuildFormatXML(pageSettings(), main ? main->mainCaption() : QString());
}

bool TFFilesControl::LoadFormatXML(const QString &text)
{
    m_previewHeld = true;
    PictureSettings s = pageSettings();
    const bool complete = ::LoadFormatXML(text, s);
    // The settings go to the page even when the text was not read completely; the result only
    // reports this to the caller.
    putSettings(s, true);
    // The hold is a flag and not a count, so it ends here even if a caller had set it before.
    m_previewHeld = false;
    return complete;
}

bool TFFilesControl::ApplyProfileXML(const QString &text)
{
    PictureSettings s = pageSettings();
    const bool complete = ::ApplyProfileXML(text, s, kindKeys());
    putSettings(s, false);
    return complete;
}

void TFFilesControl::AImgPreviewExecute()
{
    // Control changes come in through this gate. The saves and groupRun call runPreview directly,
    // because they need its result and must not be held back.
    if (m_previewHeld || !action(QStringLiteral("AImgPreview"))->isEnabled())
        return;
    runPreview();
}

// The result of the page's settings in "TempImage.jpg". The old file is removed first, so that a preview
// that fails leaves nothing a save could take for its result.
bool TFFilesControl::runPreview()
{
    const QStringList guarded = {QStringLiteral("AImgPreview"), QStringLiteral("AImgSave"),
                                 QStringLiteral("AImgCopySave")};
    const auto enable = [&](bool on) {
        for (const QString &name : guarded)
            action(name)->setEnabled(on);
    };
    m_previewOk = false;
    // Without a picture the actions are left as they are, so this path cannot enable them on an
    // empty page.
    if (m_base.isNull())
        return false;
    enable(false);
    QFile::remove(previewFile());
    const auto fail = [&](const QString &key) {
        report(key, ModalLayer::MbIconError);
        // After a failure the actions come back, so the user can change a setting and try again.
        enable(true);
        return false;
    };
    QImage mask;
    if (ui->DBCBFilesMask->currentIndex() > 0) {
        const QString value = ui->DBCBFilesMask->value().toString();
        // A value that is empty or contains two dots in a row is not read. The mask then stays
        // null and the run ends with MaskError, just as for a file that cannot be read.
        if (!value.isEmpty() && !value.contains(QLatin1String("..")))
            mask = readPicture(shopFolder() + value);
        if (mask.isNull())
            return fail(QStringLiteral("MaskError"));
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PreparedPicture result = PreparePicture(m_base, pageSettings(), mask);
    QString error;
    // Nothing is written unless the preparation succeeded, as the && stops before the writer.
    const bool written =
        result.ok() && JpegWriter::writeFile(result.picture, ui->TBImgCompress->value(), previewFile(), &error);
    QApplication::restoreOverrideCursor();
    if (!written)
        return fail(QStringLiteral("ImgPreviewError"));
    // The picture is read back from the file, so the pane shows it with its JPEG losses. The size
    // is in units of 1024 bytes: 51200 bytes give 50.0.
    const QImage shown(previewFile());
    ui->FFilesControlFrame->showResult(shown, FormatMessage(LangText(LangMessages, QStringLiteral("FileImageSize")),
                                                            {double(QFileInfo(previewFile()).size()) / 1024.0}));
    m_previewOk = true;
    enable(true);
    return true;
}

void TFFilesControl::AImgSaveExecute()
{
    // The preview is made afresh, so the stored file matches the controls even if the last change
    // started none.
    if (!action(QStringLiteral("AImgSave"))->isEnabled() || !runPreview())
        return;
    // A row with a BASE_ID is not replaced. The preview stays on the page, and AImgCopySaveExecute
    // can still store it as a new row.
    if (!FDSFiles->isNull(QStringLiteral("BASE_ID"))) {
        LangMessage(LangMessages, QStringLiteral("BaseImgFileError"), {}, windowTitle(), ModalLayer::MbIconWarning,
                    this);
        return;
    }
    // Only a row with a parent has its preparation settings rewritten; for other rows FORMAT_XML
    // keeps its value.
    if (!replaceWithPreview(!FDSFiles->isNull(QStringLiteral("PARENT_ID")))) {
        LangMessage(LangMessages, QStringLiteral("ImgSaveError"), {}, windowTitle(), ModalLayer::MbIconError, this);
        return;
    }
    ui->PCFiles->setCurrentIndex(PageFiles);
}

bool TFFilesControl::replaceWithPreview(bool rewriteFormat)
{
    if (!m_previewOk || !QFileInfo::exists(previewFile()))
        return false;
    // The stored path is built from the upload time and the name, so this one value has to serve
    // both the target path and UPLOAD_TIME.
    const QDateTime time = FileStoreTime();
    // The result is a JPEG whatever the row held before. Only the last extension is exchanged:
    // "photo.v2.png" becomes "photo.v2.jpg".
    const QString name =
        QFileInfo(FDSFiles->asString(QStringLiteral("FILE_NAME"))).completeBaseName() + QStringLiteral(".jpg");
    const QString target = localFile(time, name);
    if (target.isEmpty() || !QDir().mkpath(QFileInfo(target).path()))
        return false;
    // The new copy takes its place only once the row names it; until then the old copy stays untouched,
    // even when both have the same name in the same folder.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(previewFile(), part))
        return false;
    const qint64 size = QFileInfo(part).size();
    const QString format = rewriteFormat ? BuildFormatXML() : QString();
    // The chain stops at the first step that fails, and post comes last, so a partly filled row is
    // not posted. Cancel then drops the edit and the part file is removed.
    const bool posted =
        FDSFiles->edit() && FDSFiles->setValue(QStringLiteral("KIND_KEY"), ui->DBCBKindKey->value()) &&
        FDSFiles->setValue(QStringLiteral("FILE_NAME"), name) &&
        FDSFiles->setValue(QStringLiteral("FILE_SIZE"), size) && FDSFiles->setValue(QStringLiteral("UPLOAD_OK"), 2) &&
        FDSFiles->setValue(QStringLiteral("UPLOAD_TIME"), time) &&
        (!rewriteFormat || FDSFiles->setValue(QStringLiteral("FORMAT_XML"), format)) && FDSFiles->post();
    if (!posted) {
        FDSFiles->cancel();
        QFile::remove(part);
        return false;
    }
    // QFile::rename does not overwrite, so a file already at the target has to go first.
    QFile::remove(target);
    return QFile::rename(part, target);
}

void TFFilesControl::AImgCopySaveExecute()
{
    if (!action(QStringLiteral("AImgCopySave"))->isEnabled() || !runPreview())
        return;
    const qint64 id = storePreviewAsNew();
    if (id == 0) {
        LangMessage(LangMessages, QStringLiteral("ImgSaveError"), {}, windowTitle(), ModalLayer::MbIconError, this);
        return;
    }
    ui->DBFiles->clearSelectedRows();
    // The record is added through QAutoCommit and not through this data set, so the list has to be
    // read again before the new row can be located.
    FDSFiles->fullRefresh();
    FDSFiles->locate(QStringLiteral("ID"), {id});
    ui->PCFiles->setCurrentIndex(PageFiles);
}

qint64 TFFilesControl::storePreviewAsNew()
{
    // Zero means failure here and below, and both callers test for it.
    if (!m_previewOk || !QFileInfo::exists(previewFile()))
        return 0;
    NewFileRecord record;
    record.sourceFile = previewFile();
    record.realName = LangText(LangMessages, QStringLiteral("ImgMakeFrom")) + QLatin1Char(' ') +
                      FDSFiles->asString(QStringLiteral("REAL_NAME"));
    record.table = FilesTable;
    record.userId = UserId;
    record.elemId = ElementId;
    record.parentId = m_baseFileId;
    record.kindKey = ui->DBCBKindKey->value().toString();
    record.formatXml = BuildFormatXML();
    const AddedFile added = AddFileRecord(*DMMain->QAutoCommit, shopFolder(), record);
    return added.ok() ? added.id : 0;
}

void TFFilesControl::AImgSelectAllExecute()
{
    m_settingPage = true;
    // The flag silences the handler of the frame kind, so its work on DBCBPolyAuto is repeated
    // here and only one preview runs, at the end.
    ui->RGFrameKind->setItemIndex(PictureSettings::Rectangle);
    m_settingPage = false;
    ui->DBCBPolyAuto->setEnabled(false);
    ui->IBase->selectAll();
    AImgPreviewExecute();
}

void TFFilesControl::AImgScaleResetExecute()
{
    const QRect f = ui->IBase->frameFields();
    m_settingPage = true;
    // The result gets the frame's own size, a scale of one to one: a frame from 10,20 to 210,170
    // gives 200 by 150.
    ui->DBEImgFinalW->setValue(f.right() - f.left());
    ui->DBEImgFinalH->setValue(f.bottom() - f.top());
    m_settingPage = false;
    AImgPreviewExecute();
}

void TFFilesControl::groupRun(bool asNew)
{
    if (m_groupRunning ||
        !action(asNew ? QStringLiteral("AGroupProfileSetNew") : QStringLiteral("AGroupProfileSet"))->isEnabled())
        return;
    FDSFiles->postPending();
    const QString profile = ui->DBCBGroupProfileSet->value().toString();
    DBGrid *g = ui->DBFiles;
    // With no row selected, the current row becomes the selection.
    if (g->selectedRows().isEmpty() && !FDSFiles->isEmpty())
        g->setSelected(FDSFiles->bookmark(), true);
    QList<QPair<qint64, QString>> files;
    FDSFiles->disableControls();
    const int idField = FDSFiles->fieldIndex(QStringLiteral("ID"));
    const int nameField = FDSFiles->fieldIndex(QStringLiteral("REAL_NAME"));
    for (FbDataSet::Bookmark b : g->selectedRows()) {
        // Ids and names are collected before the work starts, since the loop moves the current
        // row. Reading through the bookmark's row number does not move it.
        const int row = FDSFiles->rowOfBookmark(b);
        files << qMakePair(FDSFiles->valueAt(row, idField).toLongLong(), FDSFiles->valueAt(row, nameField).toString());
    }
    FDSFiles->enableControls();

    m_groupRunning = true;
    updateActions();
    // The bar counts from 0 to the last index, so five files give 0 to 4. A single file gives 0 to
    // 0, which Qt shows as a busy bar.
    ui->PBGroup->setRange(0, qMax(0, int(files.size()) - 1));
    ui->PBGroup->show();
    // Every file is tried; each one that fails is named at the end with why.
    QStringList failed;
    QList<qint64> made;
    for (int i = 0; i < files.size(); ++i) {
        ui->PBGroup->setValue(i);
        // Events are handled here so that the bar is painted. They could also start this action
        // again, which m_groupRunning prevents at the top.
        QCoreApplication::processEvents();
        m_groupFailures.clear();
        const auto reason = [&](const QString &key) {
            failed << files[i].second + QStringLiteral(": ") + LangText(LangMessages, key);
        };
        if (!FDSFiles->locate(QStringLiteral("ID"), {files[i].first})) {
            reason(QStringLiteral("FileLoadError"));
            continue;
        }
        // The page is reset and loaded for each file, so settings of the previous file do not
        // carry over. The profile goes on top of what was loaded.
        AImgInitExecute();
        bool ok = !m_base.isNull();
        if (ok) {
            ApplyProfileXML(profile);
            ok = runPreview();
        }
        if (!ok) {
            // The first entry of m_groupFailures gives the reason; if there is none, the general
            // preview error is named.
            reason(m_groupFailures.value(0, QStringLiteral("ImgPreviewError")));
            continue;
        }
        if (asNew) {
            const qint64 id = storePreviewAsNew();
            if (id == 0)
                reason(QStringLiteral("ImgSaveError"));
            else
                made << id;
        } else if (!FDSFiles->isNull(QStringLiteral("BASE_ID"))) {
            reason(QStringLiteral("BaseImgFileError"));
        } else if (!replaceWithPreview(!FDSFiles->isNull(QStringLiteral("PARENT_ID")))) {
            reason(QStringLiteral("ImgSaveError"));
        }
    }
    ui->PBGroup->hide();
    m_groupRunning = false;
    // The page still holds the last file's picture, which need not belong to the row that is
    // current after the refresh.
    m_base = QImage();
    ui->IBase->clearPicture();
    ui->DBFiles->clearSelectedRows();
    FDSFiles->fullRefresh();
    updateActions();
    if (!failed.isEmpty())
        LangMessage(LangMessages, QStringLiteral("GroupProfileErrors"), {failed.join(QLatin1Char('\n'))}, windowTitle(),
                    ModalLayer::MbIconWarning, this);
}
