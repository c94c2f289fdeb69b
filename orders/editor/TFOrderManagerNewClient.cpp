// The order editor's server calculation and the buyer tools of its buyer page.
#include "orders/editor/TFOrderManagerNew.h"

#include "exchange/TFServerGo.h"
#include "exchange/TableAnswer.h"
#include "orders/OrderVersions.h"
#include "orders/TFOrderManager.h"
#include "orders/editor/OrderCalc.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "ui_TFOrderManagerNew.h"

#include <QApplication>
#include <QDomDocument>
#include <QKeyEvent>
#include <QTableView>

namespace {

const QString kScript = QStringLiteral("sc_order_manager.php");

// Enter in the search edit runs the search and goes no further (the dialog's default button would take it).
class EnterKey : public QObject
{
public:
    EnterKey(QObject *parent, std::function<void()> run) : QObject(parent), m_run(std::move(run)) {}

protected:
    // Both the main Return key and the keypad's Enter start the search, and returning true ends
    // the event here. Everything else goes on to the base filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_run();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_run;
};

// Text that is not wholly a number counts as 0: " 57 " gives 57 and "57a" gives 0. A caption in
// the buyer's id edit therefore reads as no buyer.
qint64 numberOf(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

void TFOrderManagerNew::buildClientTools()
{
    // The rows of one buyer have to stay together, because FDSClientSearchAfterOpen starts a new
    // band wherever CLIENT_ID differs from the row before. The inner join drops found values whose
    // field has no row in CUT_CLIENT_FIELD.
    FDSClientSearch = NewDataSet(
        this, "FDSClientSearch",
        {.select = "SELECT S.CLIENT_ID, S.FIELD_ID, LPAD('', 2 * COALESCE(C.TLEVEL, 0)) || C.NAME AS TAB_NAME, C.FOLDER, "
                   "S.CONTENT FROM SEARCH_CLIENT_FIELD S JOIN CUT_CLIENT_FIELD C ON C.ID = S.FIELD_ID "
                   "ORDER BY S.CLIENT_ID DESC, C.ABSINDEX"});
    connect(FDSClientSearch, &FbDataSet::opened, this, &TFOrderManagerNew::FDSClientSearchAfterOpen);
    DBGrid *g = ui->DBClientSearch;
    g->setDataSource(NewDataSource(this, "DSClientSearch", FDSClientSearch));
    g->setReadOnly(true);
    g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (const char *field : {"CLIENT_ID", "TAB_NAME", "CONTENT"})
        g->addColumn(QLatin1String(field))->setReadOnly(true);
    g->setColumnWidth(g->column(1), 200);
    g->setColumnWidth(g->column(2), 300);
    g->onGetCellParams = [this](DBGridCellParams &p) {
        if (p.value(QStringLiteral("FOLDER")).toInt() == 1)
            p.font.setBold(true);
        p.background = clientSearchBand(p.value(QStringLiteral("CLIENT_ID")).toLongLong());
        p.fontColor = QApplication::palette().color(QPalette::Text);
    };
    connect(g, &DBGrid::doubleClicked, this, &TFOrderManagerNew::BClientSelectClick);

    connect(ui->DBEClientID, &QLineEdit::textChanged, this, &TFOrderManagerNew::DBEClientIDChange);
    connect(ui->BClientNew, &QPushButton::clicked, this, &TFOrderManagerNew::BClientNewClick);
    connect(ui->BClientClear, &QPushButton::clicked, this, &TFOrderManagerNew::BClientClearClick);
    connect(ui->BClientRefresh, &QPushButton::clicked, this, &TFOrderManagerNew::BClientRefreshClick);
    connect(ui->BClientOrders, &QPushButton::clicked, this, &TFOrderManagerNew::BClientOrdersClick);
    connect(ui->BClientSelect, &QPushButton::clicked, this, &TFOrderManagerNew::BClientSelectClick);
    connect(ui->BClientClose, &QPushButton::clicked, this, &TFOrderManagerNew::BClientCloseClick);
    connect(ui->AClientFieldFind, &QAction::triggered, this, &TFOrderManagerNew::AClientFieldFindExecute);
    ui->DBEClientSearch->installEventFilter(new EnterKey(this, [this] { DBEClientSearchKeyPress(); }));
    // Enter in the edits belongs to them, not to the dialog's buttons.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    ui->GBClientSearch->hide();
    ui->SClient->setSizes({360, 200});
    // textChanged comes only with a change of text, so the first state of BClientOrders is set by
    // hand.
    DBEClientIDChange();
}

void TFOrderManagerNew::BOrderCalcClick()
{
    // addVersionBody is handed no data set, so edits still pending in these four are written
    // first. The first post that fails ends the calculation before anything is sent.
    if (!DMMain || !FServerGo || !FDSStore->postPending() || !FDSClient->postPending() || !FDSOption->postPending() ||
        !FDSStoreOption->postPending())
        return;
    RenumberPos(FDSStore);
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("version_id"), QString::number(VersionId));
    OrderVersions::addVersionBody(FServerGo);
    QDomDocument answer;
    const bool sent = FServerGo->RunCommand(QStringLiteral("ORDER_VERSION_CALC"), TFServerGo::RepeatOnNoAnswer);
    // The two results are kept apart so that EndTransfer runs whatever came of the command, and
    // before a message box can hold the editor up. A command that failed ends quietly below, while
    // an answer that cannot be parsed is reported.
    const bool read = sent && TableAnswer::parse(FServerGo->AnswerText, &answer);
    FServerGo->EndTransfer(this);
    if (!sent)
        return;
    QString reason;
    if (!read) {
        LangMessage(LangMessages, QStringLiteral("CalcAnswerBad"), {QStringLiteral("XML")}, windowTitle(),
                    ModalLayer::MbOk | ModalLayer::MbIconError, this);
        return;
    }
    // A message from the server is only a warning: the answer is still stored after it. An answer
    // without a RESULT element yields an empty text here, and no box is shown.
    const QString message =
        answer.documentElement().firstChildElement(QStringLiteral("RESULT")).attribute(QStringLiteral("message"));
    if (!message.isEmpty())
        ModalLayer::messageBox(this, message, windowTitle(), ModalLayer::MbOk | ModalLayer::MbIconWarning);
    // When storing fails, the reason fills the same CalcAnswerBad message and the data sets are
    // not reopened.
    if (!OrderCalc::storeAnswer(DMMain, answer, &reason)) {
        LangMessage(LangMessages, QStringLiteral("CalcAnswerBad"), {reason}, windowTitle(),
                    ModalLayer::MbOk | ModalLayer::MbIconError, this);
        return;
    }
    for (FbDataSet *d : {FDSClient, FDSStore, FDSOption}) {
        d->close();
        d->open();
    }
    // The goods options depend on the current goods line, so they are reopened only once FDSStore
    // is open again, and then follow it.
    FDSStoreOption->close();
    FDSStoreOption->open();
    FDSStoreOption->followMaster();
    for (DBGrid *g : {ui->DBStore, ui->DBStoreOption, ui->DBOption})
        g->clearSelectedRows();
    for (FbDataSet *d : {FDSStore, FDSStoreOption, FDSOption})
        d->first();
    // The calculation may have settled the buyer, so the id is read back from the tables. The
    // total comes last, when the goods and options are reloaded.
    setClientId(OrderCalc::clientId(DMMain));
    ATotalOrderSumExecute();
}

// A null or invalid id shows the NewClient caption instead of a number. That caption must not
// itself be a number, since numberOf and serviceBody read the edit back to find the buyer.
// Changing the text also updates BClientOrders through DBEClientIDChange.
void TFOrderManagerNew::setClientId(const QVariant &id)
{
    ui->DBEClientID->setText(id.isNull() || !id.isValid() ? LangText(LangMessages, QStringLiteral("NewClient"))
                                                         : id.toString());
}

void TFOrderManagerNew::DBEClientIDChange()
{
    ui->BClientOrders->setEnabled(numberOf(ui->DBEClientID->text()) > 0);
}

void TFOrderManagerNew::hideClientSearch()
{
    ui->GBClientSearch->hide();
}

void TFOrderManagerNew::BClientNewClick()
{
    if (!FDSClient->postPending())
        return;
    setClientId(QVariant());
    hideClientSearch();
    OrderCalc::newClient(DMMain);
}

void TFOrderManagerNew::BClientClearClick()
{
    if (!FDSClient->postPending())
        return;
    // The fields are cleared in the tables behind the data set, so FDSClient is reopened to show
    // it. The pending edit was posted above; left open, it could be written over the cleared row
    // afterwards.
    OrderCalc::clearFields(DMMain);
    hideClientSearch();
    reopen(FDSClient);
}

void TFOrderManagerNew::BClientRefreshClick()
{
    if (!FDSClient->postPending())
        return;
    OrderCalc::refreshFields(DMMain);
    reopen(FDSClient);
}

void TFOrderManagerNew::BClientOrdersClick()
{
    const qint64 client = numberOf(ui->DBEClientID->text());
    TFOrderManager *manager = orderManager();
    if (client == 0 || !manager)
        return;
    // The id goes to the manager before the editor closes, because AGetClientOrdersExecute takes
    // no argument and runs last, when the editor has been told to close.
    manager->ClientOrdersId = int(client);
    // The editor closes as with Cancel: nothing is sent.
    ui->BClose->click();
    manager->AGetClientOrdersExecute();
}

void TFOrderManagerNew::DBEClientSearchKeyPress()
{
    const QString text = ui->DBEClientSearch->text();
    if (text.isEmpty() || !FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("keyword"), text);
    const bool ok = FServerGo->LoadServerTable(QStringLiteral("ORDER_CLIENT_SEARCH"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
    if (!ok)
        return;
    // The group is shown before the sizes are read, as a splitter reports 0 for a hidden part. A
    // lower part under 80 pixels gets two fifths of the height: 500 is split into 300 and 200. A
    // larger one keeps the user's share.
    ui->GBClientSearch->show();
    const int height = ui->SClient->height();
    if (ui->SClient->sizes().value(1) < 80)
        ui->SClient->setSizes({height * 3 / 5, height - height * 3 / 5});
    FDSClientSearch->close();
    FDSClientSearch->open();
    ui->DBClientSearch->view()->setFocus();
}

void TFOrderManagerNew::FDSClientSearchAfterOpen()
{
    // Counted in the grid's order, so the bands do not depend on which rows are painted first.
    m_clientBands.clear();
    const int field = FDSClientSearch->fieldIndex(QStringLiteral("CLIENT_ID"));
    // The band flips at each new buyer, starting from true, so ids 9, 9, 7, 5 give false for 9,
    // true for 7 and false for 5. clientSearchBand paints false white and true in the palette's
    // Midlight.
    qint64 last = 0;
    bool band = true;
    for (int row = 0; row < FDSClientSearch->recordCount(); ++row) {
        const qint64 id = FDSClientSearch->valueAt(row, field).toLongLong();
        if (id != last) {
            band = !band;
            last = id;
            m_clientBands.insert(id, band);
        }
    }
}

QColor TFOrderManagerNew::clientSearchBand(qint64 clientId) const
{
    return m_clientBands.value(clientId) ? QApplication::palette().color(QPalette::Midlight) : QColor(Qt::white);
}

void TFOrderManagerNew::BClientSelectClick()
{
    if (!FDSClientSearch->isActive() || FDSClientSearch->isEmpty() || !FDSClient->postPending())
        return;
    const qint64 client = FDSClientSearch->value(QStringLiteral("CLIENT_ID")).toLongLong();
    // The shown id changes only after the buyer's data has been taken; on failure the search list
    // stays open for another choice.
    if (!OrderCalc::takeClient(DMMain, client))
        return;
    setClientId(client);
    hideClientSearch();
    reopen(FDSClient);
}

void TFOrderManagerNew::BClientCloseClick()
{
    hideClientSearch();
}

void TFOrderManagerNew::AClientFieldFindExecute()
{
    if (!FDSClient->isActive() || FDSClient->isEmpty())
        return;
    ui->DBEClientSearch->setFocus();
    // The current field's content replaces the text in the search edit. An empty field starts no
    // search, because DBEClientSearchKeyPress returns on empty text.
    ui->DBEClientSearch->setText(FDSClient->asString(QStringLiteral("CONTENT")));
    DBEClientSearchKeyPress();
}

TFOrderManager *TFOrderManagerNew::orderManager() const
{
    // With another parent, or none, the global manager serves instead. It may be null too, so
    // callers test the result.
    if (auto *manager = qobject_cast<TFOrderManager *>(parentWidget()))
        return manager;
    return FOrderManager;
}
