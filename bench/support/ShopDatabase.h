#pragma once

// What the benchmarks of the working-copy windows set up alike: a fresh shop database made from the
// program's schema, statements run as they stand, and a topic tree.

#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <QString>

#include <cstdio>

// A new database file from the program's Install.sql, connected through the data module, which becomes
// DMMain.
inline bool openShopDatabase(TDMMain &dm, const QString &file)
{
    DMMain = &dm;
    return dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                 ProgramPaths::programFolder() + QStringLiteral("Install.sql")) == TDMMain::Created &&
           dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"));
}

// A statement as it stands (the blocks' variables are written with colons, which are no parameters here),
// committed.
inline bool runStatement(TDMMain &dm, const QString &sql)
{
    FbTransaction *tr = dm.FIBTransactionUpDate;
    FbStatement st(dm.FIBDatabase);
    const bool ok = tr->ensureStarted() && st.prepare(tr, sql) && st.execute(tr);
    if (!ok)
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(st.lastError().message));
    return ok && tr->commit();
}

// Topics 1 (the root) to `topics` (its children) in CUT_TOPIC.
inline bool fillTopics(TDMMain &dm, int topics)
{
    return runStatement(
        dm, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) "
                           "VALUES (:I, 'Раздел ' || :I, IIF(:I = 1, 0, 1), IIF(:I = 1, 0, 1), :I, 0, 'kGoods'); "
                           "I = I + 1; END END")
                .arg(topics));
}
