#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class EmbeddedBrowser;
class FbDataSet;
class ServicePanel;
class TFUserFrame;
class QWidget;

// The user frame's fast view under (or beside) its goods grid: the current goods' files with a picture
// preview and its info values, its description as a page, its goods sets, and a service page of the shop
// about it. The three detail lists follow the goods row; every open of the files list refreshes the panel.
class UserFrameFastView : public QObject
{
    Q_OBJECT
public:
    explicit UserFrameFastView(TFUserFrame *frame);

    FbDataSet *FDSStoreFiles = nullptr;
    FbDataSet *FDSStoreInfo = nullptr;
    FbDataSet *FDSStoreSet = nullptr;
    ServicePanel *service() const { return m_service; }

    // What the fast view asks of the goods editor; unset, the editor is taken as closed and the double
    // clicks that open it do nothing.
    struct GoodsEditor
    {
        std::function<bool()> shows;
        // Opens the editor modally on the current goods at the page named ("TSStoreInfo", "TSStoreSet").
        std::function<void(const QString &page)> openAt;
        // Reads its info and set lists again for the current row.
        std::function<void()> reload;
    };
    GoodsEditor editor;

    // After the reference refresh: the service pages the user may open.
    void reopenPages(int userId);
    // The path of the current file's picture in the shop's file store; empty for a name that could lead out
    // of it or a row without one.
    QString picturePath() const;
    // The body of the service page's post after "korvan" and the login fields.
    QByteArray serviceFields() const;
    EmbeddedBrowser *descriptionBrowser() const;
    // The file the description is previewed from.
    QString previewFile() const;

    void FDSStoreFilesAfterOpen();
    void FDSStoreFilesAfterScroll();
    void FDSStoreFilesAfterClose();
    void PCFastViewChange();
    void AStoreDescrPreviewExecute();
    void AStoreDescrFastEditExecute();
    void DBStoreFileDblClick();
    void DBStoreInfoDblClick();
    void DBStoreSetDblClick();

    // The panel's place and sizes, and the window's splitters, kept in the layout store.
    void restoreLayout();
    void saveLayout();

protected:
    // The application's message hook: a left double click in the description opens its fast edit.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EmbeddedBrowser *ensureDescriptionBrowser();
    bool editorShows() const { return editor.shows && editor.shows(); }
    qint64 goodsId() const;
    void openEditorAt(const QString &page);
    // Shows the description browser once its page has loaded (or the wait ran out).
    void previewWaitTick();

    TFUserFrame *m_frame;
    ServicePanel *m_service = nullptr;
    QPointer<EmbeddedBrowser> m_descr;
    QTimer m_previewWait;
    QElapsedTimer m_previewClock;
    // The goods moved while a page loaded.
    bool m_previewAgain = false;
};
