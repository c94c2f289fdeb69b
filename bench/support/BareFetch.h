#pragma once

// One SELECT prepared with the Firebird C API alone, its rows fetched into its own buffers: the bare
// baseline of what the program's datasets and grids read. Counts the rows and the raw size of their values
// (the fixed size of each value, the length of each text).

#include "platform/db/FbDatabase.h"

#include <QElapsedTimer>

#include <ibase.h>

#include <vector>

// The milliseconds of the whole select, or -1 when it fails (the status is printed).
inline double BareFetch(FbDatabase &db, const char *sql, int &rows, double *rawBytes = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    std::vector<char> daBuffer(XSQLDA_LENGTH(1));
    auto *da = reinterpret_cast<XSQLDA *>(daBuffer.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    const auto fail = [&] {
        isc_print_status(st);
        if (stmt)
            isc_dsql_free_statement(st, &stmt, DSQL_drop);
        if (tr)
            isc_rollback_transaction(st, &tr);
        return -1.0;
    };
    if (isc_start_transaction(st, &tr, 1, db.handle(), 0, nullptr) ||
        isc_dsql_allocate_statement(st, db.handle(), &stmt) || isc_dsql_prepare(st, &tr, &stmt, 0, sql, 1, da))
        return fail();
    const short columns = da->sqld;
    daBuffer.assign(XSQLDA_LENGTH(columns), 0);
    da = reinterpret_cast<XSQLDA *>(daBuffer.data());
    da->version = SQLDA_VERSION1;
    da->sqln = columns;
    if (isc_dsql_describe(st, &stmt, 1, da))
        return fail();
    const size_t count = size_t(columns);
    std::vector<std::vector<char>> buffers(count);
    std::vector<short> nulls(count);
    for (int i = 0; i < columns; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        buffers[size_t(i)].assign(size_t(v.sqllen) + 2, 0);
        v.sqldata = buffers[size_t(i)].data();
        v.sqlind = &nulls[size_t(i)];
    }
    if (isc_dsql_execute(st, &tr, &stmt, 1, nullptr))
        return fail();
    rows = 0;
    double raw = 0;
    while (isc_dsql_fetch(st, &stmt, 1, da) == 0) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            const XSQLVAR &v = da->sqlvar[i];
            if (nulls[size_t(i)] < 0)
                continue;
            raw += (v.sqltype & ~1) == SQL_VARYING ? *reinterpret_cast<const short *>(v.sqldata) : v.sqllen;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    isc_commit_transaction(st, &tr);
    if (rawBytes)
        *rawBytes = raw;
    return ms;
}
