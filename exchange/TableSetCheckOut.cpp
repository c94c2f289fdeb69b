#include "TableSetCheckOut.h"

#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/WindowLooks.h"

#include <QVariant>
#include <QWidget>

namespace {

const QString kUserId = QStringLiteral("UserID");
const QString kTimeout = QStringLiteral("Timeout");
const QString kReadOnly = QStringLiteral("ReadOnly");
const QString kIncomplete = QStringLiteral("Incomplete");

// A transfer that ends whatever happens between its beginning and its end, so the window never stays
// disabled behind a gateway that still shows.
class Transfer
{
public:
    Transfer(TFServerGo *gateway, QWidget *form) : m_gateway(gateway), m_form(form)
    {
        m_running = gateway && gateway->BeginTransfer(form);
    }
    ~Transfer() { end(); }
    bool running() const { return m_running; }
    void end()
    {
        if (m_running)
            m_gateway->EndTransfer(m_form);
        m_running = false;
    }

private:
    TFServerGo *m_gateway;
    QWidget *m_form;
    bool m_running = false;
};

QObject *readOnlyButton(QWidget *form)
{
    return form->findChild<QObject *>(QStringLiteral("BReadOnly"));
}

void refresh(const TableSetServices &s)
{
    if (s.refreshSystemTalk)
        s.refreshSystemTalk();
}

// A failed upload that left the server a part of the set: the local rows are the only whole copy.
bool serverCopyIncomplete(const TableSetServices &s, QWidget *form)
{
    return ShopSettings::isTrue(s.settings->ReadShopIni(kIncomplete, form->objectName(), QStringLiteral("False")));
}

void setServerCopyIncomplete(const TableSetServices &s, QWidget *form, bool on)
{
    if (on != serverCopyIncomplete(s, form))
        s.settings->WriteShopIni(kIncomplete, form->objectName(), ShopSettings::boolText(on));
}

} // namespace

bool CheckOutTableSet(const TableSetServices &s, QWidget *form, const QString &getName, const QString &putName,
                      int &userId, quint8 flags)
{
    const QString name = form->objectName();
    bool ok = false;
    userId = s.settings->ReadShopIni(kUserId, name, QStringLiteral("0")).trimmed().toInt(&ok);
    if (!ok)
        userId = 0;
    if (s.settings->ReadShopIni(kTimeout, name, QStringLiteral("False")) != QLatin1String("False") && userId > 0) {
        if (readOnlyButton(form)) {
            if (ShopSettings::isTrue(s.settings->ReadShopIni(kReadOnly, name, QStringLiteral("False"))))
                SetReadOnlyLook(form);
            else
                SetEditLook(form);
        }
        return true;
    }
    bool done = false;
    {
        Transfer transfer(s.gateway, form);
        if (!transfer.running())
            return false;
        done = s.gateway->GetTables(form, getName, putName, flags);
        transfer.end();
    }
    QObject *button = readOnlyButton(form);
    if (done) {
        userId = s.gateway->ServerUserId;
        s.settings->WriteShopIni(kTimeout, name, QStringLiteral("True"));
        s.settings->WriteShopIni(kUserId, name, QString::number(userId));
        // The local rows are the server's again, whatever an earlier upload left there.
        setServerCopyIncomplete(s, form, false);
        if (button)
            s.settings->WriteShopIni(kReadOnly, name, ShopSettings::boolText(!button->property("enabled").toBool()));
    } else if (button) {
        button->setProperty("enabled", false);
    }
    refresh(s);
    return done;
}

bool CheckInTableSet(const TableSetServices &s, QWidget *form, const QString &putName, quint8 flags)
{
    // What the window holds unwritten goes to the local tables first; an edit that cannot be written
    // stops the upload, so the server never gets less than the user sees.
    for (FbDataSet *ds : form->findChildren<FbDataSet *>()) {
        if (ds->isActive() && !ds->postPending())
            return false;
    }
    TDMMain *dm = s.gateway ? s.gateway->dataModule() : nullptr;
    if (dm && dm->FIBTransactionUpDate->isActive() && !dm->FIBTransactionUpDate->commit())
        return false;

    bool done = false;
    bool reset = false;
    {
        Transfer transfer(s.gateway, form);
        if (!transfer.running())
            return false;
        done = s.gateway->PutTables(putName, flags);
        reset = !done && s.gateway->AnswerText == QLatin1String("TABLES_RESET");
        transfer.end();
    }
    if (done)
        setServerCopyIncomplete(s, form, false);
    else if (s.gateway->ServerCopyIncomplete)
        setServerCopyIncomplete(s, form, true);
    // The server dropped the set and its lock: the check-out is over, unless the server holds only a part
    // of the set, when the check-out keeps the local rows, the one whole copy. The window keeps showing
    // what it holds, read-only: nothing of it can be sent any more.
    const bool ended = done ? bool(flags & TFServerGo::ReleaseLocks) : reset && !serverCopyIncomplete(s, form);
    if (ended)
        s.settings->WriteShopIni(kTimeout, form->objectName(), QStringLiteral("False"));
    if (ended && !done) {
        SetReadOnlyLook(form);
        s.settings->WriteShopIni(kReadOnly, form->objectName(), QStringLiteral("True"));
    }
    refresh(s);
    return done;
}

bool ReleaseTableSet(const TableSetServices &s, QWidget *form, const QString &putName)
{
    bool done = false;
    {
        Transfer transfer(s.gateway, form);
        if (!transfer.running())
            return false;
        done = s.gateway->UnlockTables(putName, 0);
        transfer.end();
    }
    if (done) {
        SetReadOnlyLook(form);
        s.settings->WriteShopIni(kReadOnly, form->objectName(), QStringLiteral("True"));
    }
    refresh(s);
    return done;
}

bool CancelTableSet(const TableSetServices &s, QWidget *form, const QString &putName)
{
    // Giving up the one whole copy of the set is asked first.
    if (serverCopyIncomplete(s, form) &&
        LangMessage(s.gateway->LangMessages, QStringLiteral("CancelIncomplete"), {}, s.gateway->windowTitle(),
                    ModalLayer::MbDestructiveWarning, form) != ModalLayer::IdYes)
        return false;
    QObject *button = readOnlyButton(form);
    if (button && button->property("enabled").toBool() && !ReleaseTableSet(s, form, putName))
        return false;
    s.settings->WriteShopIni(kTimeout, form->objectName(), QStringLiteral("False"));
    setServerCopyIncomplete(s, form, false);
    return true;
}
