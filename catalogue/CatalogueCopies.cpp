/*
 * Refills the local tables CUT_TOPIC and CUT_INFO from TOPIC and INFO by emptying each one and
 * copying all rows across. Each function runs its statements through one UpdateWork and answers
 * with the result of its commit.
 */
#include "catalogue/CatalogueCopies.h"

#include "platform/db/FbDatabase.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

bool RebuildTopicCopy(TDMMain *dm)
{
    UpdateWork work(dm, QStringLiteral("TOPIC_COPY"));
    work.exec(QStringLiteral("DELETE FROM CUT_TOPIC"));
    work.exec(QStringLiteral("INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) "
                             "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY FROM TOPIC"));
    return work.commit();
}

bool RebuildInfoCopy(TDMMain *dm)
{
    UpdateWork work(dm, QStringLiteral("INFO_COPY"));
    work.exec(QStringLiteral("DELETE FROM CUT_INFO"));
    // SELECT * pairs columns by position, so both tables need the same column order. The copy must
    // be filled before the deletes below, which would take every row if CUT_INFO were still empty.
    work.exec(QStringLiteral("INSERT INTO CUT_INFO SELECT * FROM INFO"));
    // The working copy's rows of fields that are gone would name nothing.
    if (dm && dm->FIBDatabase->hasTable(QStringLiteral("U_INFO_VALUE")))
        work.exec(QStringLiteral("DELETE FROM U_INFO_VALUE IV WHERE NOT EXISTS "
                                 "(SELECT I.ID FROM CUT_INFO I WHERE IV.INFO_ID = I.ID)"));
    if (dm && dm->FIBDatabase->hasTable(QStringLiteral("U_STORE_INFO")))
        work.exec(QStringLiteral("DELETE FROM U_STORE_INFO SI WHERE NOT EXISTS "
                                 "(SELECT I.ID FROM CUT_INFO I WHERE SI.INFO_ID = I.ID)"));
    return work.commit();
}
