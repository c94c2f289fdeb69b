#include "app/TFMain.h"

#include "exchange/TableSetCheckOut.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/windows/TFSystemTalk.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/db/FbTransaction.h"
#include "platform/editor/SyntaxManager.h"
#include "platform/os/IniFile.h"
#include "platform/os/Registry.h"
#include "platform/os/StopRequest.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/LanguageSet.h"
#include "shell/MainGeometry.h"
#include "shell/ProgramIcons.h"
#include "shell/EditorFiles.h"
#include "shell/ProgramPaths.h"
#include "shell/SharedCursors.h"
#include "shell/ShopList.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TFAbout.h"
#include "shell/TFDBSelect.h"
#include "shell/TFErrorReport.h"
#include "shell/TFToolWindow.h"
#include "shell/TWindowBar.h"
#include "shell/WindowRegistry.h"
#include "ui_TFMain.h"

#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <chrono>
#include <cstdlib>

TFMain *FMain = nullptr;

namespace {

const QString kBrowserEmulation =
    QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION");
const QString kBrowserEmulation64 = QStringLiteral(
    "\\SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION");

// How long the end after a stop signal may take before the program ends at once, keeping what the windows
// hold; the watchdog outside the main thread ends it a little later, whatever the main thread is doing.
const int kHardEndMs = HardEnd::limitMs();
constexpr int kWatchdogGraceMs = 2000;

qint64 tickSeconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 1000;
}

// This build runs natively: never a 32-bit program on a 64-bit system.
bool IsWow64()
{
    return false;
}

bool folderExists(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// The groups of the strip's pages; each inner list is one group of buttons.
const QList<QPair<const char *, QList<QStringList>>> &stripPages()
{
    static const QList<QPair<const char *, QList<QStringList>>> pages = {
        {"TSBusiness",
         {{"ACurrency", "ADiscount", "AProvider"},
          {"APriceManager", "ADataExchange"},
          {"AOrderManager", "AClientManager"},
          {"AOutsidePage"}}},
        {"TSGoods",
         {{"ABrand", "AInfoManager", "AParam"},
          {"AUserFrame", "AControlStore", "APriceManager"},
          {"ARemoveStore"},
          {"AStoreComment"},
          {"AOutsidePage"}}},
        {"TSStructure", {{"ATopic"}, {"AFilterTopic"}, {"AAdvert"}, {"AUserKey"}, {"AOutsidePage"}}},
        {"TSProject", {{"AKeyValue"}, {"AOrderOption", "AClientRules"}, {"AReport"}, {"AOutsideRight"}, {"AScripts"}}},
        {"TSSystem",
         {{"ASystemTalk"},
          {"AConnectParam", "ASeverStatus"},
          {"AUserRight"},
          {"AShopReestr", "AServerSetup", "ALogView"},
          {"AAbout"}}},
    };
    return pages;
}

} // namespace

TFMain::TFMain(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TFMain>())
{
    ui->setupUi(this);
    PCMenu = ui->PCMenu;
    TCWindows = new TWindowBar(this);
    layout()->addWidget(TCWindows);
    connect(TCWindows, &TWindowBar::windowChosen, this, [this](QWidget *w) {
        w->show();
        w->raise();
        w->activateWindow();
        AWinSwitchExecute(w);
    });
    buildStrip();
    setFixedHeight(155);
    setMinimumWidth(800);
    MainServices::setInstance(this);
}

TFMain::~TFMain()
{
    FbDatabase::setStopSignalHandler({});
    if (MainServices::instance() == this)
        MainServices::setInstance(nullptr);
    if (FMain == this)
        FMain = nullptr;
}

void TFMain::closeOnStopSignal()
{
    // A long run on the stack sees the request at its next step and unwinds; nothing closes under it. The
    // signal is taken meanwhile, and a run that does not let go is ended from outside.
    if (StopRequest::inLongRun()) {
        HardEnd::signalTaken();
        HardEnd::arm(kHardEndMs + kWatchdogGraceMs);
        if (m_deferredSignals++ == 0)
            QTimer::singleShot(20, this, [this] {
                for (int n = std::exchange(m_deferredSignals, 0); n > 0; --n)
                    closeOnStopSignal();
            });
        return;
    }
    HardEnd::signalTaken();
    ++m_stopSignals;
    if (m_stopSignals == 1 && KShopApplication::hasDisplay() && !QApplication::activeModalWidget() &&
        ModalLayer::openCount() == 0 && !transferShowing()) {
        // A window may ask somebody, who takes the time it takes; one kept open and the program goes on, and
        // so do its long runs.
        HardEnd::disarm();
        if (!close() && !m_ending)
            StopRequest::clear();
        return;
    }
    if (m_ending)
        return;
    m_ending = true;
    HardEnd::arm(kHardEndMs + kWatchdogGraceMs);
    ModalLayer::setEnding(true);
    // Whatever does not let go within seconds: what the windows hold is kept, and the program ends at once.
    m_hardEnd = new QTimer(this);
    m_hardEnd->setSingleShot(true);
    connect(m_hardEnd, &QTimer::timeout, this, [this] {
        keepDataAtExit();
        std::_Exit(0);
    });
    m_hardEnd->start(kHardEndMs);
    m_endPoll = new QTimer(this);
    m_endPoll->setInterval(50);
    connect(m_endPoll, &QTimer::timeout, this, &TFMain::endWhenFree);
    m_endPoll->start();
    endWhenFree();
}

void TFMain::endWhenFree()
{
    ModalLayer::closeOpen();
    stopTransfer();
    // The boxes, dialogs and requests on the stack unwind first; then nothing is left to wait for.
    if (ModalLayer::openCount() > 0 || transferShowing())
        return;
    m_endPoll->stop();
    endWithoutQuestions();
}

bool TFMain::transferShowing() const
{
    return FServerGo && FServerGo->isVisible();
}

void TFMain::stopTransfer()
{
    if (!transferShowing())
        return;
    if (auto *wantAbort = FServerGo->findChild<QCheckBox *>(QStringLiteral("DBCBWantAbort")))
        wantAbort->setChecked(true);
    if (auto *fileAbort = FServerGo->findChild<QPushButton *>(QStringLiteral("BFileLoadAbort")))
        fileAbort->setEnabled(false);
    if (FLogView)
        FLogView->KillRequest();
}

void TFMain::endWithoutQuestions()
{
    close();
    if (!isVisible() && m_hardEnd)
        m_hardEnd->stop();
}

void TFMain::closeToolWindowsWithoutQuestions()
{
    while (TCWindows->count() > 0) {
        QWidget *w = TCWindows->windowAt(0);
        if (!w) {
            TCWindows->removeTab(0);
            continue;
        }
        if (auto *tool = qobject_cast<TFToolWindow *>(w))
            tool->closeWithoutQuestion();
        else
            w->close();
        if (TCWindows->count() > 0 && TCWindows->windowAt(0) == w) {
            // It would not close: its rows still go in, and it goes with the program.
            CloseFormDataSets(w);
            TCWindows->removeTab(0);
            w->hide();
        }
    }
}

void TFMain::keepDataAtExit()
{
    ModalLayer::setEnding(true);
    for (int i = 0; i < TCWindows->count(); ++i) {
        if (QWidget *w = TCWindows->windowAt(i))
            CloseFormDataSets(w);
    }
    if (DMMain)
        DMMain->FIBDatabase->disconnect();
}

std::function<void()> TFMain::ownAction(const QString &name)
{
    if (name == QLatin1String("AShopReestr"))
        return [this]() { AShopReestrExecute(); };
    return {};
}

void TFMain::buildStrip()
{
    // Every action of the strip exists; one whose window is not built has no opener and stays disabled.
    for (const auto &page : stripPages()) {
        for (const QStringList &group : page.second) {
            for (const QString &name : group) {
                if (m_actions.contains(name))
                    continue;
                auto *a = new QAction(this);
                a->setObjectName(name);
                a->setText(name);
                a->setIcon(ProgramIcons::icon(name));
                std::function<void()> run = ownAction(name);
                if (!run)
                    run = WindowRegistry::opener(name);
                a->setEnabled(bool(run));
                if (run)
                    connect(a, &QAction::triggered, this, [run]() { run(); });
                m_actions.insert(name, a);
            }
        }
    }
    for (int p = 0; p < stripPages().size(); ++p) {
        QWidget *page = PCMenu->widget(p);
        auto *box = new QHBoxLayout(page);
        box->setContentsMargins(2, 2, 2, 2);
        auto *bar = new QToolBar(page);
        bar->setObjectName(QString::fromLatin1(stripPages()[p].first) + QStringLiteral("Bar"));
        bar->setIconSize(QSize(32, 32));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setMovable(false);
        bar->setFloatable(false);
        const auto &groups = stripPages()[p].second;
        for (int g = 0; g < groups.size(); ++g) {
            if (g > 0)
                bar->addSeparator();
            for (const QString &name : groups[g]) {
                QAction *a = m_actions.value(name);
                bar->addAction(a);
                if (name == QLatin1String("ASystemTalk")) {
                    TBSystemTalk = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                    if (TBSystemTalk)
                        TBSystemTalk->setObjectName(QStringLiteral("TBSystemTalk"));
                }
            }
        }
        box->addWidget(bar);
        box->addStretch();
    }
}

QStringList TFMain::actionNames() const
{
    return m_actions.keys();
}

QString TFMain::ReadAppIni(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_settings.ReadAppIni(section, key, defaultValue);
}

void TFMain::WriteAppIni(const QString &section, const QString &key, const QString &value)
{
    m_settings.WriteAppIni(section, key, value);
}

QString TFMain::ReadShopIni(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_settings.ReadShopIni(section, key, defaultValue);
}

void TFMain::WriteShopIni(const QString &section, const QString &key, const QString &value)
{
    m_settings.WriteShopIni(section, key, value);
}

void TFMain::FormCreate()
{
    FbDatabase::setStopSignalHandler([this] { closeOnStopSignal(); });
    try {
        Registry::writeInteger(Registry::LocalMachine, IsWow64() ? kBrowserEmulation64 : kBrowserEmulation,
                               QStringLiteral("KShop.exe"), 11000);
    } catch (const IniWriteError &) {
        // The browser setting only tunes the embedded browser; a store that cannot be written changes nothing.
    }
    Busy = false;
    const qint64 startSecond = tickSeconds();

    VersionShort =
        QStringLiteral("%1.%2.%3").arg(kshop_version::major).arg(kshop_version::minor).arg(kshop_version::release);
    VersionFull = VersionShort + QLatin1Char('.') + QString::number(kshop_version::build);
    MainCaption = QStringLiteral("Korvan Shop v") + VersionFull;

    LangMessages.clear();
    LanguageName = ReadAppIni(QStringLiteral("Primary"), QStringLiteral("Language"), QStringLiteral("Russian"));
    // The standard buttons, dates, numbers and money speak the program's language, not the desktop's.
    SetProgramLocale(LanguageName);
    if (auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance()))
        app->setLanguage(LanguageName);

    if (FAbout) {
        LoadLanguageSet(FAbout, LangMessages, languageContext());
        FAbout->showVersion(VersionShort, QString::number(kshop_version::build));
        FAbout->showToDo(LangText(LangMessages, QStringLiteral("LoadApplication")));
        FAbout->paintNow();
    }

    setWindowTitle(MainCaption);
    LoadLanguageSet(this, LangMessages, languageContext());
    PCMenu->setCurrentIndex(0);

    SharedCursors::loadAll(ProgramPaths::programFolder() + QStringLiteral("Cursors/"));

    // The splash stays at least two whole seconds; messages are not processed meanwhile.
    while (tickSeconds() < startSecond + minimumSplashSeconds) {
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TFMain::showAsStrip()
{
    m_asStrip = true;
    holdStrip();
    show();
}

void TFMain::holdStrip()
{
    // The frame, title bar included, across the top of the work area; once the window manager has framed
    // the window its borders are known and the width is set again.
    const QScreen *s = screen();
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
    const QMargins m = MainGeometry::frameMargins(this);
    m_stripMargins = m;
    MainGeometry::setFrameGeometry(this, QRect(work.left(), work.top(), work.width(), height() + m.top() + m.bottom()));
}

void TFMain::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_asStrip && MainGeometry::frameMargins(this) != m_stripMargins)
        holdStrip();
}

void TFMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    QTimer::singleShot(0, this, [this]() {
        if (!FormShow())
            QCoreApplication::exit(0);
    });
}

TFDBSelect *TFMain::shopListDialog()
{
    if (!m_shopList)
        m_shopList = new TFDBSelect(this);
    return m_shopList;
}

QWidget *TFMain::topLevel(const char *objectName) const
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(objectName))
            return w;
    }
    return nullptr;
}

bool TFMain::chooseShopFolder()
{
    ShopFolder = ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("CurrentDBShop"), QString());
    bool readable = false;
    QList<ShopEntry> shops = ShopList::read(ProgramPaths::shopListFile(), &readable);
    if (!readable || !folderExists(ShopFolder)) {
        TFDBSelect *dialog = shopListDialog();
        dialog->setCurrentFolder(ShopFolder);
        ModalLayer::execDialog(dialog);
        ShopFolder = dialog->currentFolder();
        try {
            WriteAppIni(QStringLiteral("DBShop"), QStringLiteral("CurrentDBShop"), ShopFolder);
        } catch (const IniWriteError &e) {
            // The choice still holds for this run; the next start asks again.
            ModalLayer::messageBox(this, QString::fromStdString(e.what()), windowTitle(), ModalLayer::MbIconError);
        }
        shops = ShopList::read(ProgramPaths::shopListFile());
    }
    if (!folderExists(ShopFolder))
        return false;
    ShopFolder = ProgramPaths::withSlash(ShopFolder);
    m_settings.setShopFolder(ShopFolder);
    bool found = false;
    const QString name = ShopList::nameOfFolder(shops, ShopFolder, &found);
    if (found) {
        const QString caption = QLatin1Char('[') + name + QStringLiteral("] - ") + MainCaption;
        setWindowTitle(caption);
        KShopApplication::setTitle(caption);
        ShopName = name;
    }
    return true;
}

QString TFMain::databasePassword() const
{
    return ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("DBPassword"), QStringLiteral("QUILT"));
}

bool TFMain::openShopDatabase()
{
    const QString dbFile = ShopFolder + QStringLiteral("DATABASE.FDB");
    const QString caption = windowTitle();
    const QString languageCharSet = LangText(LangMessages, QStringLiteral("Charset"));
    const QString connectCharSet = languageCharSet.isEmpty() ? QStringLiteral("UTF8") : languageCharSet;

    // A database built for another version is offered to be built anew; No keeps it and asks again next time.
    // A Shop.ini that cannot be read tells no version: the database is kept and the user is told.
    const QString stored = ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QString());
    const IniFile::Status shopIni = m_settings.shopIniStatus();
    try {
        if (shopIni == IniFile::Unreadable || shopIni == IniFile::TooLarge) {
            LangMessage(LangMessages, QStringLiteral("ShopIniUnreadable"), {m_settings.shopIniFile()}, caption, 48,
                        this);
        } else if (QFile::exists(dbFile) && stored != VersionFull) {
            LangMessage(LangMessages, QStringLiteral("GetNewVersion"), {}, caption, 64, this);
            if (LangMessage(LangMessages, QStringLiteral("RecreateDB"), {}, caption, ModalLayer::MbDestructiveWarning,
                            this) == ModalLayer::IdYes) {
                QFile::remove(dbFile);
                WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), VersionFull);
            }
        } else {
            WriteShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), VersionFull);
        }
    } catch (const IniWriteError &e) {
        ModalLayer::messageBox(this, QString::fromStdString(e.what()), caption, ModalLayer::MbIconError);
    }

    if (DMMain->errorReport())
        DMMain->errorReport()->clearTabs();

    const QString logFile = ShopFolder + QStringLiteral("LocalDB.log");
    DMMain->FIBSQLLogger->setFileName(QString());
    QFile::remove(logFile);
    DMMain->FIBSQLLogger->setFileName(logFile);

    DMMain->FIBDatabase->disconnect();
    DMMain->FIBDatabase->setFileName(dbFile);
    if (!QFile::exists(dbFile)) {
        bool pageOk = false;
        const int pageSize =
            ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("DBPageSize"), QStringLiteral("4096")).toInt(&pageOk);
        const QString charSet = ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("DBCharSet"), connectCharSet);
        TDMMain::CreateResult created = TDMMain::CannotCreate;
        if (pageOk) {
            if (FAbout) {
                FAbout->showNow();
                FAbout->showToDo(LangText(LangMessages, QStringLiteral("InstallTables")));
                FAbout->paintNow();
            }
            // The file takes its name only once the whole schema is in; a failure leaves no database.
            created = DMMain->CreateShopDatabase(dbFile, databasePassword(), pageSize, charSet,
                                                 ProgramPaths::programFolder() + QStringLiteral("Install.sql"));
            if (FAbout)
                FAbout->hide();
        }
        if (created != TDMMain::Created) {
            LangMessage(LangMessages, QStringLiteral("CannotCreateDB"), {dbFile}, caption, 16, this);
            return false;
        }
    }
    const bool forceWrite = ShopSettings::isTrue(
        ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("ForceWrite"), QStringLiteral("True")));
    if (!DMMain->ConnectShopDatabase(dbFile, databasePassword(), forceWrite, connectCharSet)) {
        LangMessage(LangMessages, QStringLiteral("CannotConnectDB"), {dbFile, DMMain->FIBDatabase->lastError().message},
                    caption, 16, this);
        return false;
    }
    return true;
}

bool TFMain::FormShow()
{
    // The windows below are placed by the strip's frame, which the window manager gives it as it shows it.
    if (isVisible())
        MainGeometry::waitExposed(this, 1000);
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
    // Frames, title bars included, drawn as the main window's.
    const QRect strip = MainGeometry::frameOf(this);
    if (QWidget *log = topLevel("FLogView")) {
        const QSize frame = log->size().grownBy(MainGeometry::frameMargins(log, this));
        MainGeometry::setFrameGeometry(log, QRect(QPoint(work.left(), work.bottom() - frame.height() + 1), frame),
                                       this);
        if (auto *tool = qobject_cast<TFToolWindow *>(log))
            tool->setStartPlace();
    }
    // Under the strip down to the bottom of the work area, its lower edge on the screen.
    if (QWidget *talk = topLevel("FSystemTalk"))
        MainGeometry::setFrameGeometry(
            talk,
            QRect(QPoint(work.left(), strip.top() + strip.height() + 3), QPoint(work.left() + 299, work.bottom())),
            this);

    if (!chooseShopFolder())
        return false;

    if (FConnectParam)
        FConnectParam->ALoadConnectParamsExecute();
    LayoutStore::setFileName(ShopFolder + QStringLiteral("FormDesign.ini"));

    DMMain->SyntaxManagerFile = EditorFiles::lexiconToRead();
    // A lexicon that cannot be read leaves the lexers of the last one: the memos highlight as before.
    DMMain->SyntaxManager->load(DMMain->SyntaxManagerFile);
    QString keyMap;
    LoadStringFromFile(EditorFiles::keyMapToRead(), keyMap);
    DMMain->SyntKeyMappingText = keyMap;

    if (!openShopDatabase())
        return false;

    if (FConnectParam && FConnectParam->params().connection.password.isEmpty())
        ModalLayer::execDialog(FConnectParam);
    if (QAction *talk = action(QStringLiteral("ASystemTalk")); talk && talk->isEnabled())
        talk->trigger();
    return true;
}

void TFMain::AWinSwitchExecute(QObject *sender)
{
    // The price manager and the user frame fold their side modes away when another window comes forward;
    // they hook in here once they exist.
    Q_UNUSED(sender);
}

void TFMain::PlaceChildWindow(QWidget *window)
{
    QScreen *s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
    std::optional<QRect> talk;
    if (QWidget *t = topLevel("FSystemTalk"); t && t->isVisible())
        talk = MainGeometry::frameOf(t, this);
    // The strip's top and height and the place given are those of frames, title bars included.
    const QRect strip = MainGeometry::frameOf(this);
    MainGeometry::setFrameGeometry(window, MainGeometry::placeChildRect(work, strip.top(), strip.height(), talk), this);
}

void TFMain::OpenFormDataSets(QWidget *window)
{
    for (FbDataSet *d : window->findChildren<FbDataSet *>()) {
        if (d->metaObject() == &FbDataSet::staticMetaObject && !d->isActive())
            d->open();
    }
}

void TFMain::CloseFormDataSets(QWidget *window)
{
    // Each close posts its dataset's pending edit first (the grids' open editors with it); one that cannot be
    // posted has shown its error once and keeps its dataset open.
    for (FbDataSet *d : window->findChildren<FbDataSet *>()) {
        if (d->metaObject() == &FbDataSet::staticMetaObject && d->isActive())
            d->close();
    }
    if (DMMain && DMMain->FIBTransactionUpDate->isActive())
        DMMain->FIBTransactionUpDate->commit();
}

TableSetServices TFMain::tableSetServices()
{
    return TableSetServices{FServerGo, &m_settings, [] {
                                if (FSystemTalk && FSystemTalk->isVisible())
                                    FSystemTalk->AUpdateUserTablesExecute();
                            }};
}

bool TFMain::CheckOutTableSet(QWidget *form, const QString &getName, const QString &putName, int &userId, quint8 flags)
{
    return ::CheckOutTableSet(tableSetServices(), form, getName, putName, userId, flags);
}

bool TFMain::CheckInTableSet(QWidget *form, const QString &putName, quint8 flags)
{
    return ::CheckInTableSet(tableSetServices(), form, putName, flags);
}

bool TFMain::ReleaseTableSet(QWidget *form, const QString &putName)
{
    return ::ReleaseTableSet(tableSetServices(), form, putName);
}

bool TFMain::CancelTableSet(QWidget *form, const QString &putName)
{
    return ::CancelTableSet(tableSetServices(), form, putName);
}

void TFMain::KeyPressHook(int key)
{
    Q_UNUSED(key);
}

bool TFMain::CloseToolWindows()
{
    // An error raised while a window closes is ignored; the window keeping its tab stops the closing.
    auto *app = qobject_cast<KShopApplication *>(QCoreApplication::instance());
    if (app)
        app->setQuiet(true);
    const auto loud = qScopeGuard([app]() {
        if (app)
            app->setQuiet(false);
    });
    while (TCWindows->count() > 0) {
        // The talk window goes last, so a window that will not close leaves it open.
        int at = 0;
        while (at + 1 < TCWindows->count() && TCWindows->windowAt(at) &&
               TCWindows->windowAt(at)->objectName() == QLatin1String("FSystemTalk"))
            ++at;
        QWidget *w = TCWindows->windowAt(at);
        if (!w) {
            TCWindows->removeTab(at);
            continue;
        }
        try {
            w->close();
        } catch (...) {
        }
        if (TCWindows->indexOfWindow(w) >= 0 || w->isVisible())
            return false;
    }
    return true;
}

void TFMain::AShopReestrExecute()
{
    if (!CloseToolWindows())
        return;
    // The chat and the notices of the shop being left end here, before another shop is chosen.
    if (FSystemTalk)
        FSystemTalk->stopPolls();
    TFDBSelect *dialog = shopListDialog();
    dialog->setCurrentFolder(ShopFolder);
    ModalLayer::execDialog(dialog);
    if (QWidget *talk = topLevel("FSystemTalk"); talk && talk->isVisible())
        talk->close();
    WriteAppIni(QStringLiteral("DBShop"), QStringLiteral("CurrentDBShop"), dialog->currentFolder());
    DMMain->FIBDatabase->rollbackTransactions();
    DMMain->FIBDatabase->closeDataSets();
    DMMain->FIBDatabase->disconnect();
    if (!FormShow())
        QCoreApplication::exit(0);
}

void TFMain::closeEvent(QCloseEvent *event)
{
    // Nothing closes while a transfer runs.
    if (transferShowing()) {
        event->ignore();
        return;
    }
    if (m_ending)
        closeToolWindowsWithoutQuestions();
    else if (!CloseToolWindows()) {
        event->ignore();
        return;
    }
    if (QWidget *talk = topLevel("FSystemTalk"); talk && talk->isVisible())
        talk->close();
    if (FSystemTalk)
        FSystemTalk->stopPolls();
    event->accept();
    emit programEnds();
}
