/*
 * Sets a session variable of the Firebird connection to '1' on construction and removes it with
 * NULL on destruction, while marking() reads it back.
 */
#include "catalogue/frame/ChangeMarking.h"

#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"

namespace {

// Returns the first value of a select. Without a data module or database, or when the statement
// fails, the result is an invalid QVariant, which marking() takes as marking on.
QVariant contextValue(TDMMain *dm, const QString &sql)
{
    if (!dm || !dm->FIBDatabase)
        return {};
    FbQuery q(dm->FIBDatabase);
    q.setTransaction(dm->FIBTransaction);
    q.setSql(sql);
    if (!q.exec())
        return {};
    const QVariant v = q.eof() ? QVariant() : q.value(0);
    q.close();
    return v;
}

} // namespace

ChangeMarkingOff::ChangeMarkingOff(TDMMain *dataModule) : m_dm(dataModule)
{
    contextValue(m_dm, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'U_MARK_OFF', '1') FROM RDB$DATABASE"));
}

ChangeMarkingOff::~ChangeMarkingOff()
{
    contextValue(m_dm, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'U_MARK_OFF', NULL) FROM RDB$DATABASE"));
}

bool ChangeMarkingOff::marking(TDMMain *dataModule)
{
    return contextValue(dataModule, QStringLiteral("SELECT COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'U_MARK_OFF'), '0') "
                                                   "FROM RDB$DATABASE"))
               .toString() != QLatin1String("1");
}
