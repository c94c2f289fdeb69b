#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class EmbeddedBrowser;
class PreviewPicture;
class ShopSettings;

namespace Ui {
class TFFilesControlPreview;
}

// The floating preview of the site files window: the current file as a picture, or, when it is none, in
// the embedded browser. Its own close box only hides it.
class TFFilesControlPreview : public QWidget
{
    Q_OBJECT
public:
    explicit TFFilesControlPreview(QWidget *parent = nullptr);
    ~TFFilesControlPreview() override;

    QStringList LangMessages;

    // Shows the window where it stood last in this shop.
    void showPlaced();
    // Shows the file: a picture in the image pane, anything else in the browser.
    void showFile(const QString &path);
    void clearFile();
    // The pane that shows now: 0 the image pane, 1 the browser.
    int shownPane() const;
    PreviewPicture *picture() const;
    // Made on the first file that is no picture.
    EmbeddedBrowser *browser() const { return m_browser; }
    bool autoSize() const;
    bool stayOnTop() const;

    void DBCBAutoSizeClick();
    void DBCBStayOnTopClick();

signals:
    // The user closed it with its close box.
    void closedByUser();

protected:
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ShopSettings *settings() const;
    void applyStayOnTop();

    std::unique_ptr<Ui::TFFilesControlPreview> ui;
    EmbeddedBrowser *m_browser = nullptr;
};
