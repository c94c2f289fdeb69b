// The scripts window's preview of the site and its help page.
#include "scripts/TFScripts.h"

#include "exchange/windows/TFConnectParam.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "scripts/ScriptKinds.h"
#include "shell/MainServices.h"
#include "shell/ProgramPaths.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

// Thirty seconds in milliseconds, the limit handed to WaitBrowserReady for the help page.
constexpr int kPageWaitMs = 30000;

} // namespace

void TFScripts::setAddressLook(QLineEdit *edit, bool navigated)
{
    QPalette p = edit->palette();
    // The typed look takes Base from the style's standard palette, because the field's own Base
    // may still be the Midlight put there by an earlier call.
    p.setColor(QPalette::Base, navigated ? edit->palette().color(QPalette::Midlight)
                                         : edit->style()->standardPalette().color(QPalette::Base));
    edit->setPalette(p);
    edit->setProperty("navigated", navigated);
}

QString TFScripts::shopAddress() const
{
    QString url = FConnectParam ? FConnectParam->params().connection.url.trimmed() : QString();
    // Callers append paths that begin with "/", so every trailing slash goes: an address ending in
    // "//" loses both. The result is empty when there is no FConnectParam or its url is blank.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

EmbeddedBrowser *TFScripts::ensurePreview()
{
    // The browser is built at first need. Later calls return here, which also keeps the
    // connections below from being made twice.
    if (EWBPreview)
        return EWBPreview;
    EWBPreview = new EmbeddedBrowser(ui->PPreviewBrowser);
    EWBPreview->setObjectName(QStringLiteral("EWBPreview"));
    ui->VLPreviewBrowser->addWidget(EWBPreview);
    connect(EWBPreview, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
        ui->DBEPreviewURL->setText(url.toString());
        setAddressLook(ui->DBEPreviewURL, true);
    });
    connect(EWBPreview, &QWebEngineView::loadFinished, this,
            [this](bool) { ui->PPreviewTitle->setText(EWBPreview->title()); });
    connect(EWBPreview->page(), &QWebEnginePage::linkHovered, this,
            [this](const QString &link) { ui->SBPreview->showMessage(link); });
    connect(ui->BBBack, &QToolButton::clicked, EWBPreview, &QWebEngineView::back);
    connect(ui->BBForward, &QToolButton::clicked, EWBPreview, &QWebEngineView::forward);
    connect(ui->BBRefresh, &QToolButton::clicked, EWBPreview, [this]() {
        EWBPreview->reload();
        ui->PPreviewTitle->setText(EWBPreview->title());
    });
    connect(ui->DBEPreviewURL, &QLineEdit::returnPressed, this, [this]() {
        // fromUserInput completes a bare host name with a scheme; text it cannot turn into a valid
        // address is ignored.
        const QUrl url = QUrl::fromUserInput(ui->DBEPreviewURL->text().trimmed());
        if (url.isValid())
            previewNavigate(url);
    });
    // textEdited comes from the user's typing and not from setText, so an address written by
    // urlChanged keeps its navigated look.
    connect(ui->DBEPreviewURL, &QLineEdit::textEdited, this,
            [this]() { setAddressLook(ui->DBEPreviewURL, false); });
    ui->DBEPreviewURL->installEventFilter(this);
    EWBPreview->navigate(QUrl(QStringLiteral("about:blank")));
    return EWBPreview;
}

void TFScripts::previewNavigate(const QUrl &url)
{
    ensurePreview()->navigate(url);
}

void TFScripts::BBHomeClick()
{
    const QString home = shopAddress();
    if (!home.isEmpty())
        previewNavigate(QUrl(home + QLatin1Char('/')));
}

void TFScripts::showImage(QTreeWidgetItem *node)
{
    // locateRow has to succeed first, because PATH is read from the row FDSScripts stands on.
    if (!node || TreeNodeImage(node) != ScriptKinds::Image || !locateRow(TreeNodeId(node)))
        return;
    const QUrl url(shopAddress() + FDSScripts->asString(QStringLiteral("PATH")));
    ui->DBEPreviewURL->setText(url.toString());
    ui->PCMain->setCurrentWidget(ui->TSPreview);
    previewNavigate(url);
}

void TFScripts::ASaveAndPreviewExecute()
{
    if (!action("ASaveAndPreview")->isEnabled())
        return;
    m_saveAll = true;
    m_encode = false;
    AContentSaveExecute();
    EmbeddedBrowser *browser = ensurePreview();
    const QString home = shopAddress();
    // The emptiness test comes first because contains() is true for an empty string. A page of the
    // shop is reloaded in place; from another page, about:blank included, the preview goes to the
    // shop's home page.
    if (!home.isEmpty() && browser->url().toString().contains(home))
        browser->reload();
    else if (!home.isEmpty())
        previewNavigate(QUrl(home + QLatin1Char('/')));
    ui->PCMain->setCurrentWidget(ui->TSPreview);
}

void TFScripts::PCMainChange(int index)
{
    QWidget *page = ui->PCMain->widget(index);
    if (page == ui->TSPreview) {
        ensurePreview();
    } else if (page == ui->TSHelp && !m_helpShown) {
        // Set before the load is waited for, so coming back to this page builds no second browser.
        // If the help file is missing, the page stays empty and is not tried again while the flag
        // is set.
        m_helpShown = true;
        EWBHelp = new EmbeddedBrowser(ui->TSHelp);
        EWBHelp->setObjectName(QStringLiteral("EWBHelp"));
        EWBHelp->setPageScripts(false);
        EWBHelp->setBrowserMenu(nullptr);
        ui->VLHelp->addWidget(EWBHelp);
        const QString file = ProgramPaths::programFolder() + QStringLiteral("Language/") +
                             MainServices::language().languageName + QStringLiteral("/Help/ScriptsHelp.htm");
        if (QFileInfo::exists(file)) {
            EWBHelp->navigateToFile(file);
            WaitBrowserReady(EWBHelp, kPageWaitMs);
        }
    }
    consolePageShown(page);
}
