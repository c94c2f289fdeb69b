/*
 * Finds the choices of a dependent profile field in two selects: the first turns the parent's
 * chosen text into its code, the second lists the field's own entries whose code begins with it. A
 * parent code "A1" thus admits "A1B", but "A10" as well.
 */
#include "orders/ClientProfile.h"

#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"

namespace ClientProfile {

QStringList choicesUnder(TDMMain *dm, qint64 fieldId, const QString &parentContent)
{
    // A field without a parent gives no row here; the test for an empty code in the next select
    // covers that case.
    const QString code = dm->SingleValue(QStringLiteral("SELECT CFS.CODE FROM CUT_CLIENT_FIELD CF "
                                                        "JOIN CUT_CLIENT_FIELD_SET CFS ON CF.PARENT_ID = CFS.FIELD_ID "
                                                        "WHERE CF.ID = :FIELD_ID AND CFS.NAME = :CONTENT"),
                                         {{QStringLiteral("FIELD_ID"), fieldId},
                                          {QStringLiteral("CONTENT"), parentContent}});
    QStringList names;
    FbQuery q(dm->FIBDatabase);
    q.setTransaction(dm->FIBTransaction);
    // STARTING WITH takes the code as it stands: a "_" or "%" in a code is no wildcard.
    q.setSql(QStringLiteral("SELECT NAME FROM CUT_CLIENT_FIELD_SET WHERE FIELD_ID = :FIELD_ID "
                            "AND (CAST(:CODE AS VARCHAR(255)) = '' OR CODE STARTING WITH :CODE) ORDER BY POS, ID"));
    q.setParam(QStringLiteral("FIELD_ID"), fieldId);
    q.setParam(QStringLiteral("CODE"), code);
    // A failed select looks the same to the caller as a list without entries.
    if (!q.exec())
        return names;
    for (; !q.eof(); q.next())
        names << q.value(0).toString();
    q.close();
    return names;
}

} // namespace ClientProfile
