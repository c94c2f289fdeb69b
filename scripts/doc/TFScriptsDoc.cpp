/*
 * Runs the help window: it searches the indexed keywords of one kind of file, shows the page of
 * the current match, and imports or clears help files. A change of text or kind leads to
 * ASearchGoExecute(), which reopens FDSSearch and calls showEntry(); moving through the result
 * list reaches showEntry() through afterScroll. An import unpacks the archive, lets the browser
 * read its contents page, and hands the entries to ScriptsDocIndex for storing. Kind changes on a
 * hidden window wait for showEvent(), which searches. Code that clears the search edit blocks its
 * signals, so that a search runs once and at the right moment.
 */
#include "scripts/doc/TFScriptsDoc.h"

#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "platform/db/FbDataSet.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "platform/zip/ChmArchive.h"
#include "scripts/ScriptImages.h"
#include "scripts/doc/ScriptsDocIndex.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "ui_TFScriptsDoc.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>

TFScriptsDoc *FScriptsDoc = nullptr;

namespace {

const QString kSection = QStringLiteral("ScriptsDoc");
// The contents page of a large help takes its time in the browser.
constexpr int kContentsWaitMs = 60000;
// The keyword list's height when it first shows.
constexpr int kListHeight = 140;
constexpr int kListMinimum = 50;

} // namespace

TFScriptsDoc::TFScriptsDoc(QWidget *parent) : QWidget(parent, Qt::Tool), ui(std::make_unique<Ui::TFScriptsDoc>())
{
    ui->setupUi(this);
    EWB = new EmbeddedBrowser(ui->PBrowser);
    EWB->setObjectName(QStringLiteral("EWB"));
    // Help pages are documents to read: their scripts stay off and links lead only to the help's own pages.
    EWB->setPageScripts(false);
    EWB->setNavigationLocked(true);
    EWB->setBrowserMenu(nullptr);
    ui->VLBrowser->addWidget(EWB);
    m_bridge = new HtmlDocumentBridge(EWB, this);

    // UPPER on both sides makes the search ignore case, and the CAST gives the parameter a type,
    // which Firebird cannot derive for a bare one inside UPPER. Every keyword starts with an empty
    // text, so an empty search lists the whole kind.
    FDSSearch = NewDataSet(this, "FDSSearch",
                           {.select = "SELECT ID, KIND, NAME, KEYWORD, FILE_PATH FROM SCRIPTS_DOC WHERE KIND = :KIND "
                                      "AND UPPER(KEYWORD) STARTING WITH UPPER(CAST(:KEYWORD AS VARCHAR(200))) "
                                      "ORDER BY KEYWORD"});
    FDSSearch->setParam(QStringLiteral("KIND"), m_kind);
    FDSSearch->setParam(QStringLiteral("KEYWORD"), QString());
    DSSearch = NewDataSource(this, "DSSearch", FDSSearch);
    ui->DBSearch->setDataSource(DSSearch);
    ui->DBSearch->setReadOnly(true);
    ui->DBSearch->addColumn(QStringLiteral("KEYWORD"), QStringLiteral("KEYWORD"));
    ui->DBSearch->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME"));
    ui->DBSearch->setMinimumHeight(kListMinimum);
    connect(FDSSearch, &FbDataSet::afterScroll, this, &TFScriptsDoc::showEntry);
    // Taking over the full keyword narrows the list to the keywords that begin with it.
    connect(ui->DBSearch, &DBGrid::doubleClicked, this, [this]() {
        if (FDSSearch->isActive() && !FDSSearch->isEmpty())
            setSearchText(FDSSearch->asString(QStringLiteral("KEYWORD")));
    });

    PMDocs = new QMenu(this);
    PMDocs->setObjectName(QStringLiteral("PMDocs"));
    PMDocs->addAction(ui->AChmLoader);
    PMDocs->addAction(ui->AChmClear);
    ui->TBDoc->setMenu(PMDocs);
    ui->TBSearchGo->setDefaultAction(ui->ASearchGo);
    ui->ASearchGo->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(ui->ASearchGo, &QAction::triggered, this, &TFScriptsDoc::ASearchGoExecute);
    connect(ui->AChmLoader, &QAction::triggered, this, [this]() { AChmLoaderExecute(); });
    connect(ui->AChmClear, &QAction::triggered, this, &TFScriptsDoc::AChmClearExecute);
    // The search runs at each change of the text; Return repeats it for a text that has not
    // changed.
    connect(ui->ESearch, &QLineEdit::textChanged, this, &TFScriptsDoc::ASearchGoExecute);
    connect(ui->ESearch, &QLineEdit::returnPressed, this, &TFScriptsDoc::ASearchGoExecute);
    connect(ui->DBCBStayOnTop, &QCheckBox::clicked, this, &TFScriptsDoc::DBCBStayOnTopClick);
    ui->ESearch->installEventFilter(this);
    // Escape anywhere in the window hides it as the scripts window's viewer button does.
    auto *escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    escape->setShortcutContext(Qt::WindowShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, &TFScriptsDoc::closedByUser);

    LoadLanguageSet(this, LangMessages, MainServices::language());
    MainServices *main = MainServices::instance();
    // The window stays on top unless the setting says otherwise, also when there are no main
    // services to ask.
    ui->DBCBStayOnTop->setChecked(ShopSettings::isTrue(
        main ? main->settings().ReadShopIni(kSection, QStringLiteral("StayOnTop"), QStringLiteral("True"))
             : QStringLiteral("True")));
    applyStayOnTop();
    ui->PProgress->hide();
    ui->DBSearch->hide();
    // Blocked to the end of the constructor: clearing the edit would otherwise start a search
    // before the window is shown.
    const QSignalBlocker quiet(ui->ESearch);
    ui->ESearch->clear();
    setKind(m_kind);
}

TFScriptsDoc::~TFScriptsDoc()
{
    // Only the window the global pointer names may clear it; another instance going away leaves it
    // alone.
    if (FScriptsDoc == this)
        FScriptsDoc = nullptr;
}

QString TFScriptsDoc::shopFolder() const
{
    const MainServices *main = MainServices::instance();
    return main ? main->shopFolder() : QString();
}

// Takes over the kind under which help is filed, so 9 becomes 2. A hidden window only notes it,
// because showEvent() searches anyway.
void TFScriptsDoc::setKind(int kind)
{
    m_kind = ScriptsDocIndex::helpKind(kind);
    ui->TBDoc->setIcon(ScriptImage(m_kind));
    // Help is kept for the four kinds of text only.
    const bool help = ScriptsDocIndex::isHelpKind(m_kind);
    ui->AChmLoader->setEnabled(help);
    ui->AChmClear->setEnabled(help);
    if (isVisible())
        ASearchGoExecute();
}

void TFScriptsDoc::setSearchText(const QString &text)
{
    // setText() emits textChanged only when the text differs, so with an equal text the search has
    // to be called directly.
    if (ui->ESearch->text() == text)
        ASearchGoExecute();
    else
        ui->ESearch->setText(text);
}

QString TFScriptsDoc::searchText() const
{
    return ui->ESearch->text();
}

// Reopens the query with the current kind and text, then shows the first match. The list appears
// only for two or more matches; for a single one its page says enough.
void TFScriptsDoc::ASearchGoExecute()
{
    if (!DMMain)
        return;
    if (FDSSearch->isActive())
        FDSSearch->close();
    FDSSearch->setParam(QStringLiteral("KIND"), m_kind);
    FDSSearch->setParam(QStringLiteral("KEYWORD"), ui->ESearch->text());
    FDSSearch->open();
    const bool several = FDSSearch->isActive() && FDSSearch->recordCount() > 1;
    // isHidden() tells whether the list itself was hidden, whereas isVisible() would also be false
    // in a window not yet shown. The sizes are set only as the list appears, so a splitter the
    // user has moved stays put during further searches. A height of 500 gives 140 and 360; a
    // height of 200 gives 140 and 140, shared out in proportion.
    if (several && ui->DBSearch->isHidden()) {
        ui->DBSearch->show();
        ui->SPSearch->setSizes({kListHeight, qMax(kListHeight, ui->SPSearch->height() - kListHeight)});
    } else if (!several) {
        ui->DBSearch->hide();
    }
    showEntry();
}

void TFScriptsDoc::showBlank()
{
    EWB->navigate(QUrl(QStringLiteral("about:blank")));
    emit pageShown(QStringLiteral("about:blank"));
}

// Shows the page of the current row, or a blank one when there is no row, the stored path leaves
// the kind's folder, or the file is missing. Either way pageShown is emitted.
void TFScriptsDoc::showEntry()
{
    EWB->stop();
    if (!FDSSearch->isActive() || FDSSearch->isEmpty()) {
        showBlank();
        return;
    }
    QString file;
    QString fragment;
    if (!ScriptsDocIndex::pageFile(shopFolder(), m_kind, FDSSearch->asString(QStringLiteral("FILE_PATH")), &file,
                                   &fragment) ||
        !QFileInfo::exists(file)) {
        showBlank();
        return;
    }
    // The fragment is set separately, since fromLocalFile() would take a "#" as part of the file
    // name.
    QUrl url = QUrl::fromLocalFile(file);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    // Set before each page because navigation is locked and an import clears the folder.
    EWB->setNavigationFolder(ScriptsDocIndex::kindFolder(shopFolder(), m_kind));
    EWB->navigate(url);
    emit pageShown(url.toString());
}

// Ends a failed import: cursor and progress go back before the message opens. Override cursors
// stack, so this must run once for the one set by the import, and not before it is set.
void TFScriptsDoc::loadError(const QString &details)
{
    QApplication::restoreOverrideCursor();
    ui->PProgress->hide();
    LangMessage(LangMessages, QStringLiteral("LoadError"), {details}, windowTitle(), 16, this);
    emit imported(false);
}

// Each failure after the wait cursor is set goes through loadError(), which resets the window and
// emits imported(false). Leaving earlier, as on a cancelled dialog, emits nothing.
bool TFScriptsDoc::AChmLoaderExecute(const QString &file)
{
    if (!ui->AChmLoader->isEnabled() || shopFolder().isEmpty())
        return false;
    QString chm = file;
    if (chm.isEmpty()) {
        QFileDialog dialog(this);
        dialog.setObjectName(QStringLiteral("ODChm"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("*.chm"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chm = dialog.selectedFiles().first();
    }
    const QString name = QFileInfo(chm).fileName();
    // The file's name becomes the folder's name and also the start of each FILE_PATH written by
    // store(). Both must stay the same, or pageFile() would not find the pages.
    const QString target = ScriptsDocIndex::kindFolder(shopFolder(), m_kind) + name;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui->PProgress->show();
    // A range of 0 to 0 shows a busy bar, as the number of entries is not known until the contents
    // are read.
    ui->QPBProgress->setRange(0, 0);
    QString error;
    // Events are handled at every tenth step so that the window repaints, but without user input,
    // so no click can start another import or a clear in the middle of this one.
    const bool unpacked = ChmArchive::unpack(chm, target, {}, &error, [](int done, int) {
        if (done % 10 == 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    });
    if (!unpacked) {
        loadError(error);
        return false;
    }
    // With several contents files the first by name is used. QDir's name filters ignore case by
    // default, so "*.HHC" files are found too.
    const QStringList contents = QDir(target).entryList({QStringLiteral("*.hhc")}, QDir::Files, QDir::Name);
    if (contents.isEmpty()) {
        loadError(name);
        return false;
    }
    // The browser knows a page by its name's extension: the contents file is read as the page it is.
    QTemporaryDir scratch;
    const QString page = scratch.path() + QStringLiteral("/contents.htm");
    if (!scratch.isValid() || !QFile::copy(target + QLatin1Char('/') + contents.first(), page)) {
        loadError(contents.first());
        return false;
    }
    // The copy lies outside the help folder, so the folder set for the last page is cleared;
    // showEntry() sets it again for the next one.
    EWB->setNavigationFolder(QString());
    EWB->navigateToFile(page);
    if (!WaitBrowserReady(EWB, kContentsWaitMs)) {
        loadError(contents.first());
        return false;
    }
    // Read while the contents page is still loaded in the browser; the blank page shown further
    // down replaces it.
    const QList<HtmlDocumentBridge::ContentsEntry> found = m_bridge->contentsEntries();
    QList<ScriptsDocIndex::Entry> entries;
    entries.reserve(found.size());
    for (const HtmlDocumentBridge::ContentsEntry &e : found)
        entries << ScriptsDocIndex::Entry{e.name, e.local};
    ui->QPBProgress->setRange(0, int(entries.size()));
    ui->QPBProgress->setValue(0);
    const bool stored = ScriptsDocIndex::store(DMMain, m_kind, name, entries, [this](int done) {
        ui->QPBProgress->setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Reached whether or not the rows were stored; the outcome goes only into the signal and the
    // return value.
    ui->PProgress->hide();
    QApplication::restoreOverrideCursor();
    showBlank();
    {
        // Without the blocker, clearing a filled edit would search here and the call below would
        // search again.
        const QSignalBlocker quiet(ui->ESearch);
        ui->ESearch->clear();
    }
    ASearchGoExecute();
    emit imported(stored);
    return stored;
}

void TFScriptsDoc::AChmClearExecute()
{
    if (!ui->AChmClear->isEnabled())
        return;
    // The list and the browser let go of the help before its rows and files are removed. The
    // browser is sent away directly, without pageShown; the search at the end reports the blank
    // page.
    if (FDSSearch->isActive())
        FDSSearch->close();
    EWB->navigate(QUrl(QStringLiteral("about:blank")));
    ScriptsDocIndex::clear(DMMain, shopFolder(), m_kind);
    {
        const QSignalBlocker quiet(ui->ESearch);
        ui->ESearch->clear();
    }
    ASearchGoExecute();
}

void TFScriptsDoc::DBCBStayOnTopClick()
{
    applyStayOnTop();
    if (MainServices *main = MainServices::instance()) {
        try {
            main->settings().WriteShopIni(kSection, QStringLiteral("StayOnTop"),
                                          ShopSettings::boolText(ui->DBCBStayOnTop->isChecked()));
        } catch (const IniWriteError &) {
            // The box still works for this run.
        }
    }
}

// Changing a window flag hides the window in Qt, so its visibility is read beforehand and a shown
// window is shown again. That passes through hideEvent() and showEvent(), so the bounds are saved
// and restored and the search runs anew.
void TFScriptsDoc::applyStayOnTop()
{
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ui->DBCBStayOnTop->isChecked());
    if (shown)
        show();
}

void TFScriptsDoc::showEvent(QShowEvent *event)
{
    // Spontaneous events come from the window system, as when a minimised window returns. They
    // keep the bounds and the search result as they are.
    if (!event->spontaneous()) {
        ui->PProgress->hide();
        LayoutBounds::restore(this);
    }
    QWidget::showEvent(event);
    // Searches only after the base class has handled the event; this makes up for a kind set while
    // the window was hidden.
    if (!event->spontaneous())
        ASearchGoExecute();
}

void TFScriptsDoc::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        LayoutBounds::save(this);
}

// Closing also closes the query, and the next showEvent() opens it again. closedByUser lets the
// owner follow, just as for Escape.
void TFScriptsDoc::closeEvent(QCloseEvent *event)
{
    LayoutBounds::save(this);
    event->accept();
    if (FDSSearch->isActive())
        FDSSearch->close();
    emit closedByUser();
}

// Escape in the search edit is taken here and goes no further, so the edit does not handle it as
// well.
bool TFScriptsDoc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        emit closedByUser();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
