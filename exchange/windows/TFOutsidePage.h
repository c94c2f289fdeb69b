#pragma once

#include "shell/TFToolWindow.h"

#include <QHash>
#include <QTimer>

#include <memory>

class EmbeddedBrowser;
class FbDataSet;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TFOutsidePage;
}

// The outside page viewer: the pages the server lets the logged-in user open, in a tree fetched at every
// show, each opened in a tab of its own with an embedded browser, logging in to the page by a form post when
// the page asks for it. Tabs stay open until closed, also while the window is hidden.
class TFOutsidePage : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFOutsidePage(QWidget *parent = nullptr);
    ~TFOutsidePage() override;

    FbDataSet *FDSOutside;
    QTimer TFirstLoad;

    // The browser of a page's tab, or none.
    EmbeddedBrowser *pageBrowser(qint64 pageId) const;
    // The page of the current tab, 0 without tabs.
    qint64 currentPageId() const;

    void AOutsideLoadExecute();
    void TVOutsideChange(QTreeWidgetItem *node);
    void TVOutsideClick(QTreeWidgetItem *node);
    void AOutsidePageGoExecute();
    void AOutsideRefreshExecute();
    void PCPagesChange(int index);
    void AClosePageExecute();

signals:
    // The list has been fetched (or its fetch failed) and the tree filled.
    void listLoaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What a tab shows: its page, with the address and login mark the list gave when it was loaded last, and
    // the user's answer on posting the login to another host (asked once per tab and address).
    struct PageTab
    {
        qint64 id = 0;
        QString url;
        bool auth = false;
        QString askedFor;
        bool postAllowed = false;
    };

    // Loads the tab's page as its list row says (the dataset is on that row when found) and waits for it.
    void LoadPage(EmbeddedBrowser *browser);
    // Whether the address can be opened; shows why not.
    bool pageOpens(const QString &url);
    QTreeWidgetItem *pageNode(qint64 pageId) const;
    EmbeddedBrowser *currentBrowser() const;
    void updateActions();

    std::unique_ptr<Ui::TFOutsidePage> ui;
    QMenu *PMPages;
    QHash<EmbeddedBrowser *, PageTab> m_tabs;
    bool m_filling = false;
    bool m_closingPage = false;
};

extern TFOutsidePage *FOutsidePage;
