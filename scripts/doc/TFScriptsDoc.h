#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class DataSource;
class EmbeddedBrowser;
class FbDataSet;
class HtmlDocumentBridge;
class QMenu;

namespace Ui {
class TFScriptsDoc;
}

// The floating help window beside the scripts window: keywords of the help files imported for a kind of file
// (PHP, HTML, style sheets, JavaScript), searched by their beginning, and the page of the chosen one. A help
// file is unpacked into shop folder + "doc/" + kind + "/" + its name and its contents indexed in SCRIPTS_DOC.
// Its close box only hides it.
class TFScriptsDoc : public QWidget
{
    Q_OBJECT
public:
    explicit TFScriptsDoc(QWidget *parent = nullptr);
    ~TFScriptsDoc() override;

    QStringList LangMessages;
    FbDataSet *FDSSearch;
    DataSource *DSSearch;
    QMenu *PMDocs;

    // The kind searched (9 counts as 2), shown on TBDoc; the search runs again.
    void setKind(int kind);
    int kind() const { return m_kind; }
    // Puts a text into the search edit, which searches.
    void setSearchText(const QString &text);
    QString searchText() const;
    EmbeddedBrowser *browser() const { return EWB; }

    void ASearchGoExecute();
    // Imports a help file chosen in the open dialog; the file given imports it without asking (the
    // program's own callers and tests). False when nothing was imported.
    bool AChmLoaderExecute(const QString &file = QString());
    void AChmClearExecute();
    void DBCBStayOnTopClick();

signals:
    void closedByUser();
    // A page (or about:blank) has been asked for after the current keyword changed.
    void pageShown(const QString &address);
    void imported(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString shopFolder() const;
    void showEntry();
    void showBlank();
    void applyStayOnTop();
    void loadError(const QString &details);

    std::unique_ptr<Ui::TFScriptsDoc> ui;
    EmbeddedBrowser *EWB;
    HtmlDocumentBridge *m_bridge;
    int m_kind = 2;
};

// Made by the scripts window on first use.
extern TFScriptsDoc *FScriptsDoc;
