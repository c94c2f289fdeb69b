#pragma once

#include "content/picture/PictureSettings.h"
#include "content/files/TextFileText.h"
#include "shell/TFToolDialog.h"

#include <QImage>
#include <QTimer>

#include <memory>

class DataSource;
class DBGrid;
class FbDataSet;
class PictureFrameView;
class QAction;
class QMenu;
class SyntaxEditor;
class TFFilesControlFrame;
class TFFilesControlPreview;

namespace Ui {
class TFFilesControl;
}

// The site files window: the files attached to one row of one files table. It adds files from disk or the
// clipboard into the local file store, deletes and orders them, fetches those missing from the server,
// copies, saves elsewhere and previews them, edits text files and the preparation profile of a picture, and
// prepares pictures (page 1). It never sends anything: what it makes waits with UPLOAD_OK 2 for the owning
// window's upload of its table set. One instance, shown modally by ShowFilesControl.
class TFFilesControl : public TFToolDialog
{
    Q_OBJECT
public:
    enum Page { PageFiles = 0, PageImage = 1, PageText = 2, PageFormat = 3 };

    explicit TFFilesControl(QWidget *parent = nullptr);
    ~TFFilesControl() override;

    // The inputs, set by the caller before each show.
    QString FilesTable;
    int ElementId = 0;
    int UserId = 0;

    FbDataSet *FDSFiles;
    FbDataSet *FDSParent;
    FbDataSet *FDSKindKey;
    DataSource *DSFiles;
    QTimer *TPreview;
    QTimer *TImgFinalSize;

    // The handlers, in the order of the window's work.
    void FormShow();
    void PageChanged(int page);
    void ADownloadFilesExecute();
    void AFileAddExecute();
    void AFileDelExecute();
    void AFileUpExecute();
    void AFileDownExecute();
    void AFileCopyExecute();
    void AFilePasteExecute();
    void ASaveLocalFileExecute();
    void AFilePreviewExecute();
    void AFilterKindExecute();
    void AGroupProfileSetExecute();
    void AGroupProfileSetNewExecute();
    void AFormDesignExecute();
    void ATxtSaveExecute();
    void AFormatSaveExecute();
    void TPreviewTimer();

    // Picture preparation (page 1).
    void AImgInitExecute();
    void AImgPreviewExecute();
    void AImgSaveExecute();
    void AImgCopySaveExecute();
    void AImgSelectAllExecute();
    void AImgScaleResetExecute();
    QString BuildFormatXML() const;
    bool LoadFormatXML(const QString &text);
    bool ApplyProfileXML(const QString &text);
    // The page's settings, the frame in base picture pixels.
    PictureSettings pageSettings() const;
    // Whether the last preview made "TempImage.jpg".
    bool previewOk() const { return m_previewOk; }
    QImage basePicture() const { return m_base; }
    qint64 baseFileId() const { return m_baseFileId; }

    // Adds files from disk as the open dialog would give them (the dialog's files, or a test's).
    void addFiles(const QStringList &files);
    // The file the current row stands for in the local store.
    QString currentLocalFile() const;
    QString previewFile() const;
    QString shopFolder() const;
    bool textChanged() const { return m_textChanged; }
    bool formatChanged() const { return m_formatChanged; }

    Ui::TFFilesControl *form() const { return ui.get(); }
    DBGrid *grid() const;
    QAction *action(const QString &name) const;
    PictureFrameView *view() const;
    TFFilesControlFrame *resultFrame() const;
    SyntaxEditor *textMemo() const;
    SyntaxEditor *formatMemo() const;
    TFFilesControlPreview *preview() const { return m_preview; }
    bool previewShown() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A picture file in 32 bits a pixel (ARGB32 with alpha, else RGB32), its format read from its content.
    static QImage readPicture(const QString &path);
    void buildGrid();
    void buildActions();
    void connectPage();
    void openList();
    void updateActions();
    bool gridEditing() const;
    void gridKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void afterAdding(qint64 lastId);
    bool leavePage(int page);
    void enterPage(int page);
    void setPreviewOn(bool on);
    void fillPreview();
    // The row's stored file; empty without a row.
    QString localFile(const QDateTime &uploadTime, const QString &fileName) const;
    QStringList kindKeys() const;
    QByteArray codePage() const;
    bool loadText();
    bool saveText();
    bool saveFormat();
    bool askSaveChanges(int page);
    void resetPage();
    void putSettings(const PictureSettings &s, bool withFrame);
    void setMaskValue(const QString &value);
    void maskChanged();
    void showFrameFields();
    // Writes the current row's replacement from "TempImage.jpg"; false (nothing changed) on any failure.
    bool replaceWithPreview(bool rewriteFormat);
    qint64 storePreviewAsNew();
    bool runPreview();
    void groupRun(bool asNew);
    void settingChangedByUser(QWidget *control);
    void report(const QString &key, int style);
    void placeImagePane();

    std::unique_ptr<Ui::TFFilesControl> ui;
    TFFilesControlPreview *m_preview = nullptr;
    DataSource *m_parentSource = nullptr;
    QMenu *m_popup = nullptr;
    QMenu *m_lexerMenu = nullptr;
    QString m_kindKeySet;
    int m_page = PageFiles;
    bool m_switching = false;
    bool m_previewWanted = true;
    bool m_previewOnFiles = false;
    bool m_textChanged = false;
    bool m_formatChanged = false;
    bool m_loadingText = false;
    TextFileText::Encoding m_textEncoding = TextFileText::CodePage;
    QImage m_base;
    qint64 m_baseFileId = 0;
    bool m_previewOk = false;
    bool m_previewHeld = false;
    bool m_settingPage = false;
    bool m_groupRunning = false;
    int m_finalHeight = 0;
    QStringList m_groupFailures;
};

extern TFFilesControl *FFilesControl;

// Opens the site files window modally on the files of one row: the files table as its owner names it
// ("files_topic", "u_files_store"), the row's id and the user id of the owner's check-out (part of every new
// stored name, and USER_ID of new rows of "u_" tables). False, after a message, when the name is no files
// table of the local schema. Callers that show files themselves refresh their lists afterwards.
bool ShowFilesControl(const QString &filesTable, int elementId, int userId);
