// Opens the site files window on a row of the stand-in server's demo table set, the way a window with
// attached files opens it: a shop folder with its own database, the demo set downloaded through the
// gateway (its files come with it), the key sets the window fills its lists from, and the window itself.
// A developer's tool for looking at the window; tools/files-demo starts the server and this tool.
//
//   files_control_tool --server URL [--login admin] [--password admin] [--shop DIR] [--lang Russian]
//                      [--table files_demo] [--element 1]

#include "tools/support/ToolMain.h"
#include "content/picture/JpegWriter.h"
#include "content/files/TFFilesControl.h"
#include "exchange/ConnectParams.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/LayoutStore.h"
#include "shell/FileStore.h"
#include "shell/MainServices.h"
#include "shell/ProgramPaths.h"
#include "shell/SharedCursors.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TWindowBar.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs one statement in the update transaction with auto-commit on, so each insert stands by
// itself and a later failure does not undo earlier ones. DMMain must already point to a connected
// data module. Parameter names are given without the colon.
bool run(const QString &sql, const QVariantMap &params = {})
{
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransactionUpDate);
    q.setAutoCommit(true);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    return q.exec();
}

// The key sets a shop keeps on its server and the key set editor fetches: kinds of the demo files, a mask
// with its picture in the store, and two preparation profiles.
void seedKeySets(const QString &shop)
{
    // The rows have fixed ids, so they are added only while the FILES_MASK set is empty; a second
    // start on the same --shop folder returns here. A count such as 10 does not begin with 0, and
    // an empty answer also skips the seeding.
    if (!DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = 'FILES_MASK'"))
             .startsWith(QLatin1Char('0')))
        return;
    const QString insert = QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                          "VALUES (:ID, :SETCODE, :KEYNAME, :TXT, :POS)");
    int id = 900;
    // The id is raised before use and returned, so the first key gets 901 and the two profiles end
    // at 907 and 908. Callers that need to refer to a key keep the result, as the mask does with
    // 906.
    const auto key = [&](const QString &set, const QString &name, const QString &text, int pos) {
        run(insert, {{QStringLiteral("ID"), ++id},
                     {QStringLiteral("SETCODE"), set},
                     {QStringLiteral("KEYNAME"), name},
                     {QStringLiteral("TXT"), text},
                     {QStringLiteral("POS"), pos}});
        return id;
    };
    key(QStringLiteral("FILES_DEMO"), QStringLiteral("kBase"), QStringLiteral("Исходная картинка"), 1);
    key(QStringLiteral("FILES_DEMO"), QStringLiteral("kPicture"), QStringLiteral("Картинка"), 2);
    key(QStringLiteral("FILES_DEMO"), QStringLiteral("kDescr"), QStringLiteral("Картинка описания"), 3);
    key(QStringLiteral("FILES_DEMO"), QStringLiteral("kLink"), QStringLiteral("Документ"), 4);
    key(QStringLiteral("FILES_MASK"), QStringLiteral("Без маски"), QString(), 1);
    const int logo = key(QStringLiteral("FILES_MASK"), QStringLiteral("Логотип"), QString(), 2);
    // Each arg() fills the lowest marker still left, so the calls below must follow the marker
    // numbers. %6 stands twice and one value fills both: 150 gives Width="150" and Hight="150".
    const QString profile = QStringLiteral(
        "<DIRERADORA ShopVersion=\"Korvan Shop\"><MASK File=\"%1\" Pos=\"%2\" Alpha=\"%3\"/><SHARPEN Alpha=\"%4\"/>"
        "<CANVAS Color=\"16777215\" Border=\"%5\"/><JPEG Compress=\"85\" Width=\"%6\" Hight=\"%6\" Smart=\"True\"/>"
        "<FILE KindKey=\"kPicture\"/></DIRERADORA>");

    // The mask: the shop's name on white, which the mask leaves out.
    const QDateTime uploaded(QDate(2024, 3, 5), QTime(13, 5));
    // The folder is derived from the same time that goes into UPLOAD_TIME below, and the last part
    // of the path repeats FILE_NAME. Change them together, or the row and the picture no longer
    // agree. The path stays relative to the shop folder, and the profile stores it in that form.
    const QString maskPath = FileStoreFolder(uploaded) + QStringLiteral("/cut_files_key_value_1_1.png");
    // QImage::save() does not create folders, so the path has to exist first.
    QDir().mkpath(QFileInfo(shop + maskPath).path());
    QImage mask(110, 30, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x80, 0, 0));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 13, QFont::Bold));
    p.drawText(mask.rect(), Qt::AlignCenter, QStringLiteral("Korvan"));
    // Painting is ended before the image is saved, while the painter object itself lives on to the
    // end of the function.
    p.end();
    mask.save(shop + maskPath);
    // ELEM_ID holds the id returned for the logo key, which ties this picture to that key and not
    // to the entry without a mask.
    run(QStringLiteral("INSERT INTO CUT_FILES_KEY_VALUE (ID, BASE_ID, ELEM_ID, KIND_KEY, FILE_NAME, FILE_SIZE, "
                       "UPLOAD_TIME, UPLOAD_OK, REAL_NAME, POS) VALUES (1, 1, :ELEM, 'kBase', "
                       "'cut_files_key_value_1_1.png', 0, :TIME, 1, 'logo.png', 1)"),
        {{QStringLiteral("ELEM"), logo}, {QStringLiteral("TIME"), uploaded}});
    key(QStringLiteral("FILES_PROFILE"), QStringLiteral("Миниатюра 150 с логотипом"),
        profile.arg(maskPath).arg(3).arg(60).arg(20).arg(4).arg(150), 1);
    // The second profile has an empty mask file with position and alpha 0, so the pair covers one
    // case with a mask and one without.
    key(QStringLiteral("FILES_PROFILE"), QStringLiteral("Картинка 400"),
        profile.arg(QString()).arg(0).arg(0).arg(10).arg(0).arg(400), 2);
}

} // namespace

// The objects are built on the stack in order of dependence and published through global pointers,
// so they are destroyed in reverse order when main() returns. Keep a new object below whatever it
// points to.
int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    // The platform is chosen when QApplication is constructed, so the variable has to be set
    // before that. A value set by the user wins, and without DISPLAY Qt keeps its own choice.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    const auto option = [&](const char *name, const char *help, const char *value, const char *fallback) {
        args.addOption({QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value),
                        QString::fromUtf8(fallback)});
    };
    option("server", "The stand-in shop server's address.", "url", "http://127.0.0.1:8765");
    option("login", "Login.", "name", "admin");
    option("password", "Password.", "text", "admin");
    option("shop", "Shop folder (a temporary one by default).", "dir", "");
    option("lang", "Language folder.", "name", "Russian");
    option("table", "Files table.", "name", "files_demo");
    option("element", "Id of the owning row.", "id", "1");
    args.process(app);

    // Declared before the data module and the gateway, so the folder is removed only after they
    // are destroyed. It is created even when --shop names another folder, and then stays empty.
    QTemporaryDir temporary;
    QString shop = args.value(QStringLiteral("shop")).isEmpty() ? temporary.path() : args.value(QStringLiteral("shop"));
    // The closing slash matters, because the database, secrets and picture paths are made by plain
    // concatenation.
    shop = QDir(shop).absolutePath() + QLatin1Char('/');
    QDir().mkpath(shop);
    ToolMain main(shop, args.value(QStringLiteral("lang")), QStringLiteral("Korvan Shop (files tool)"));
    MainServices::setInstance(&main);
    LayoutStore::setFileName(main.settings().formDesignFile());
    SharedCursors::loadAll(ProgramPaths::programFolder() + QStringLiteral("Cursors/"));

    TDMMain dm;
    DMMain = &dm;
    const QString database = shop + QStringLiteral("DATABASE.FDB");
    // An existing database is only connected, which lets a --shop folder be used again. For a new
    // one the creation must return Created first; if it fails, no connection is tried.
    if ((!QFile::exists(database) &&
         dm.CreateShopDatabase(database, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                               ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created) ||
        !dm.ConnectShopDatabase(database, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"))) {
        std::fprintf(stderr, "The shop database cannot be made in %s\n", qPrintable(shop));
        return 1;
    }
    // The log and through it the gateway work with the address of this object, so it has to be
    // declared before them and filled before the transfer begins.
    ConnectParams params(&main.settings(), shop + QStringLiteral("secrets"));
    params.connection.url = args.value(QStringLiteral("server"));
    params.connection.login = args.value(QStringLiteral("login"));
    params.connection.password = args.value(QStringLiteral("password"));
    const LanguageContext language = main.languageContext();
    TFLogView log(language);
    log.setConnectParams(&params);
    TFServerGo gateway(&log, language);
    // The gateway gets its settings, busy flag and data module before FServerGo is set and before
    // the first transfer.
    gateway.setShopSettings(&main.settings());
    gateway.setBusyFlag(&main);
    gateway.setDataModule(&dm);
    FServerGo = &gateway;

    // The owner of the files: its table set, downloaded read-only as a window that only looks would.
    QWidget owner;
    owner.setObjectName(QStringLiteral("FFilesTool"));
    if (gateway.BeginTransfer(&owner)) {
        gateway.GetTables(&owner, QStringLiteral("GET_DEMO"), QString(), 0);
        gateway.EndTransfer(&owner);
    }
    // The key sets must be in place before the window opens, since it fills its lists from them.
    seedKeySets(shop);
    std::printf("Shop folder: %s\n", qPrintable(shop));
    // An element that is not a number becomes 0 through toInt(). The user id is read from the
    // gateway only now, after the transfer.
    ShowFilesControl(args.value(QStringLiteral("table")), args.value(QStringLiteral("element")).toInt(),
                     gateway.ServerUserId);
    std::printf("%s\n", qPrintable(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM ") +
                                                       args.value(QStringLiteral("table")).toUpper())));
    // The window is deleted by hand while the gateway, settings and database still exist, since it
    // is not one of the stack objects. The global pointers are cleared afterwards, before the
    // objects behind them are destroyed.
    delete FFilesControl;
    FFilesControl = nullptr;
    FServerGo = nullptr;
    MainServices::setInstance(nullptr);
    DMMain = nullptr;
    return 0;
}
