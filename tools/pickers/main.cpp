// Opens the smart filter and the goods picker on the stand-in server's demo shop, as the goods windows open
// them: a shop folder with its own database, the lists the picker's first show fetches, the smart filter
// with the goods fields of a goods window (its profiles in "SmartFilterTool.xml" of the shop folder), then
// the goods picker. Prints the search lines the filter gave and the goods picked. A developer's tool for
// looking at the two; tools/pickers-demo starts the server and this tool.
//
//   pickers_tool --server URL [--login admin] [--password admin] [--shop DIR] [--lang Russian]
//                [--window both|filter|picker]

#include "tools/support/ToolMain.h"

#include "catalogue/filters/FilterPack.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/ConnectParams.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ProgramPaths.h"
#include "shell/SharedCursors.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The lines of a set: the null choice, then id=name (or key=text) of a reference table.
QStringList choices(const QString &sql, const QString &nullCaption)
{
    QStringList lines;
    if (!nullCaption.isEmpty())
        lines << FilterPacks::nullItem(nullCaption);
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(sql);
    if (q.exec())
        for (; !q.eof(); q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    q.close();
    return lines;
}

// The goods fields a goods window offers, on the server's table "store".
TFilterPacks goodsFields()
{
    const QString store = QStringLiteral("store");
    const auto field = [&](quint8 kind, const char *name, const char *caption) {
        return FilterPacks::field(kind, QLatin1String(name), QString::fromUtf8(caption),
                                  kind == FilterHeading ? QString() : store);
    };
    TFilterPack id = field(FilterInteger, "id", "Код товара");
    id.IntCond.GoodsPicker = true;
    TFilterPack brand = field(FilterSet, "brand_id", "Бренд");
    brand.SetItems = choices(QStringLiteral("SELECT ID, NAME FROM CUT_BRAND ORDER BY POS"), QStringLiteral("(нет)"));
    TFilterPack provider = field(FilterSet, "provider_id", "Поставщик");
    provider.SetItems = choices(QStringLiteral("SELECT ID, NAME FROM CUT_PROVIDER ORDER BY POS"), QStringLiteral("(нет)"));
    TFilterPack status = field(FilterSet, "status_key", "Статус");
    status.SetItems = choices(QStringLiteral("SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = "
                                             "'STORE_STATUS_KEY' ORDER BY POS"),
                              QString());
    TFilterPack visible = field(FilterSet, "no_visible", "Показ");
    visible.SetItems = {QStringLiteral("0=Виден"), QStringLiteral("1=Скрыт")};
    TFilterPack sql = field(FilterSql, "sql", "Условие SQL");
    sql.TableName = QLatin1String(FilterPacks::SqlTable);
    TFilterPack query = field(FilterSet, "query", "Сохранённый запрос");
    query.TableName = QLatin1String(FilterPacks::QueryTable);
    query.SetItems = choices(QStringLiteral("SELECT ID, NAME FROM CUT_SMART_FILTER WHERE PLACE = 0 ORDER BY POS"), QString());
    return {id,
            field(FilterHeading, "", "Общие"),
            field(FilterText, "code_shop", "Код магазина"),
            field(FilterText, "name", "Наименование"),
            brand,
            field(FilterMoney, "price", "Цена"),
            field(FilterDate, "create_time", "Создан"),
            field(FilterHeading, "", "Свойства"),
            provider,
            status,
            visible,
            field(FilterHeading, "", "Запросы"),
            sql,
            query};
}

} // namespace

int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // A stop signal closes the open dialog as Escape does (the database's client would take it otherwise).
    FbDatabase::setStopSignalHandler([] {
        ModalLayer::setEnding(true);
        ModalLayer::closeOpen();
    });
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
    option("window", "What to open: both, filter or picker.", "which", "both");
    args.process(app);

    QTemporaryDir temporary;
    QString shop = args.value(QStringLiteral("shop")).isEmpty() ? temporary.path() : args.value(QStringLiteral("shop"));
    shop = QDir(shop).absolutePath() + QLatin1Char('/');
    QDir().mkpath(shop);
    ToolMain main(shop, args.value(QStringLiteral("lang")), QStringLiteral("Korvan Shop (pickers tool)"));
    MainServices::setInstance(&main);
    LayoutStore::setFileName(main.settings().formDesignFile());
    SharedCursors::loadAll(ProgramPaths::programFolder() + QStringLiteral("Cursors/"));

    TDMMain dm;
    DMMain = &dm;
    const QString database = shop + QStringLiteral("DATABASE.FDB");
    if ((!QFile::exists(database) &&
         dm.CreateShopDatabase(database, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                               ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created) ||
        !dm.ConnectShopDatabase(database, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"))) {
        std::fprintf(stderr, "The shop database cannot be made in %s\n", qPrintable(shop));
        return 1;
    }
    const LanguageContext language = main.languageContext();
    // The connection settings window: the service page takes the login from it.
    TFConnectParam connect(&main.settings());
    FConnectParam = &connect;
    ConnectParams &params = connect.params();
    params.connection.url = args.value(QStringLiteral("server"));
    params.connection.login = args.value(QStringLiteral("login"));
    params.connection.password = args.value(QStringLiteral("password"));
    TFLogView log(language);
    log.setConnectParams(&params);
    TFServerGo gateway(&log, language);
    gateway.setShopSettings(&main.settings());
    gateway.setBusyFlag(&main);
    gateway.setDataModule(&dm);
    FServerGo = &gateway;
    std::printf("Shop folder: %s\n", qPrintable(shop));
    std::fflush(stdout);

    const QString which = args.value(QStringLiteral("window"));
    if (which != QLatin1String("picker")) {
        // The lists the field choices come from, as the picker's first show fetches them.
        QWidget owner;
        owner.setObjectName(QStringLiteral("FPickersTool"));
        if (gateway.BeginTransfer(&owner)) {
            gateway.GetTables(&owner, QStringLiteral("GET_SELECT_STORE_RELATIVE"), QString(), 0);
            gateway.EndTransfer(&owner);
        }
        TFSmartFilter *filter = TFSmartFilter::instance();
        filter->Packs = goodsFields();
        filter->ShowFilterMode = true;
        filter->ShowGoodsMode = true;
        filter->ProfileFile = QStringLiteral("SmartFilterTool.xml");
        if (ModalLayer::execDialog(filter) == QDialog::Accepted)
            for (const QString &line : std::as_const(filter->QueryLines))
                std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    if (which != QLatin1String("filter")) {
        TFStoreSelect *picker = TFStoreSelect::instance();
        if (ModalLayer::execDialog(picker) == QDialog::Accepted)
            for (const QString &line : std::as_const(picker->SelectedList))
                std::printf("%s\n", qPrintable(line));
    }
    delete FSmartFilter;
    delete FStoreSelect;
    FServerGo = nullptr;
    FConnectParam = nullptr;
    MainServices::setInstance(nullptr);
    DMMain = nullptr;
    return 0;
}
