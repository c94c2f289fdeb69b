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

// One SELECT with one integer parameter, prepared once in a read transaction of its own (read committed,
// as the program's read transaction is) and run again for each value with its rows fetched into its own
// buffers: the bare baseline of a detail list that is read again whenever its master moves.
class BarePreparedFetch
{
public:
    BarePreparedFetch(FbDatabase &db, const char *sql) : m_db(db)
    {
        static const char readCommitted[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                             isc_tpb_rec_version, isc_tpb_nowait};
        std::vector<char>(XSQLDA_LENGTH(1)).swap(m_inBuffer);
        m_in = reinterpret_cast<XSQLDA *>(m_inBuffer.data());
        m_in->version = SQLDA_VERSION1;
        m_in->sqln = 1;
        std::vector<char>(XSQLDA_LENGTH(1)).swap(m_outBuffer);
        m_out = reinterpret_cast<XSQLDA *>(m_outBuffer.data());
        m_out->version = SQLDA_VERSION1;
        m_out->sqln = 1;
        m_ok = !isc_start_transaction(m_st, &m_tr, 1, db.handle(), short(sizeof readCommitted), readCommitted) &&
               !isc_dsql_allocate_statement(m_st, db.handle(), &m_stmt) &&
               !isc_dsql_prepare(m_st, &m_tr, &m_stmt, 0, sql, 1, m_out) && describe();
        if (!m_ok)
            isc_print_status(m_st);
    }
    ~BarePreparedFetch()
    {
        if (m_stmt)
            isc_dsql_free_statement(m_st, &m_stmt, DSQL_drop);
        if (m_tr)
            isc_commit_transaction(m_st, &m_tr);
    }
    bool ok() const { return m_ok; }
    // The rows for the value; -1 when the statement fails (the status is printed).
    int fetch(ISC_INT64 value)
    {
        if (!m_ok)
            return -1;
        m_value = value;
        if (isc_dsql_execute2(m_st, &m_tr, &m_stmt, 1, m_in, nullptr)) {
            isc_print_status(m_st);
            return -1;
        }
        int rows = 0;
        while (isc_dsql_fetch(m_st, &m_stmt, 1, m_out) == 0)
            ++rows;
        isc_dsql_free_statement(m_st, &m_stmt, DSQL_close);
        return rows;
    }

private:
    bool describe()
    {
        if (isc_dsql_describe_bind(m_st, &m_stmt, 1, m_in) || m_in->sqld != 1)
            return false;
        m_in->sqlvar[0].sqltype = SQL_INT64;
        m_in->sqlvar[0].sqlscale = 0;
        m_in->sqlvar[0].sqllen = sizeof(ISC_INT64);
        m_in->sqlvar[0].sqldata = reinterpret_cast<char *>(&m_value);
        m_in->sqlvar[0].sqlind = nullptr;
        const short columns = m_out->sqld;
        std::vector<char>(XSQLDA_LENGTH(columns), 0).swap(m_outBuffer);
        m_out = reinterpret_cast<XSQLDA *>(m_outBuffer.data());
        m_out->version = SQLDA_VERSION1;
        m_out->sqln = columns;
        if (isc_dsql_describe(m_st, &m_stmt, 1, m_out))
            return false;
        m_buffers.assign(size_t(columns), {});
        m_nulls.assign(size_t(columns), 0);
        for (int i = 0; i < columns; ++i) {
            XSQLVAR &v = m_out->sqlvar[i];
            m_buffers[size_t(i)].assign(size_t(v.sqllen) + 2, 0);
            v.sqldata = m_buffers[size_t(i)].data();
            v.sqlind = &m_nulls[size_t(i)];
        }
        return true;
    }

    FbDatabase &m_db;
    ISC_STATUS_ARRAY m_st{};
    isc_tr_handle m_tr = 0;
    isc_stmt_handle m_stmt = 0;
    std::vector<char> m_inBuffer, m_outBuffer;
    XSQLDA *m_in = nullptr;
    XSQLDA *m_out = nullptr;
    std::vector<std::vector<char>> m_buffers;
    std::vector<short> m_nulls;
    ISC_INT64 m_value = 0;
    bool m_ok = false;
};
