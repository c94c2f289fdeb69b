#pragma once

// One INSERT prepared with the Firebird C API alone, run row after row in one transaction: the bare
// baseline the benchmarks measure the program's layers against. Values go straight into the parameter
// buffers, in the column's own type.

#include "platform/db/FbDatabase.h"

#include <QByteArray>

#include <ibase.h>

#include <cstring>
#include <vector>

class BareInsert
{
public:
    BareInsert(FbDatabase &db, const char *sql, int parameters)
        : m_daBuffer(XSQLDA_LENGTH(parameters)), m_buffers(size_t(parameters)), m_nulls(size_t(parameters)),
          m_types(size_t(parameters)), m_lengths(size_t(parameters))
    {
        auto *da = sqlda();
        da->version = SQLDA_VERSION1;
        da->sqln = short(parameters);
        if (isc_start_transaction(m_status, &m_transaction, 1, db.handle(), 0, nullptr) ||
            isc_dsql_allocate_statement(m_status, db.handle(), &m_statement) ||
            isc_dsql_prepare(m_status, &m_transaction, &m_statement, 0, sql, 1, nullptr) ||
            isc_dsql_describe_bind(m_status, &m_statement, 1, da) || da->sqld != parameters)
            return;
        for (int i = 0; i < parameters; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            m_types[size_t(i)] = short(v.sqltype | 1);
            m_lengths[size_t(i)] = v.sqllen;
            m_buffers[size_t(i)].assign(size_t(v.sqllen) + 8, 0);
            v.sqldata = m_buffers[size_t(i)].data();
            v.sqlind = &m_nulls[size_t(i)];
            v.sqltype = m_types[size_t(i)];
        }
        m_ok = true;
    }

    ~BareInsert()
    {
        if (m_statement)
            isc_dsql_free_statement(m_status, &m_statement, DSQL_drop);
        if (m_transaction)
            isc_rollback_transaction(m_status, &m_transaction);
    }

    bool ok() const { return m_ok; }

    // A value of the column's own C type (ISC_LONG, double, ISC_TIMESTAMP, ...); false when its size is not
    // the column's.
    template<typename T> bool set(int i, const T &value)
    {
        if (sizeof(T) != size_t(m_lengths[size_t(i)]))
            return false;
        XSQLVAR &v = sqlda()->sqlvar[i];
        v.sqltype = m_types[size_t(i)];
        v.sqllen = m_lengths[size_t(i)];
        std::memcpy(v.sqldata, &value, sizeof(T));
        m_nulls[size_t(i)] = 0;
        return true;
    }

    // Text in the connection's character set, no longer than the column holds.
    bool setText(int i, const QByteArray &bytes)
    {
        if (bytes.size() > m_lengths[size_t(i)])
            return false;
        XSQLVAR &v = sqlda()->sqlvar[i];
        std::memcpy(v.sqldata, bytes.constData(), size_t(bytes.size()));
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = short(bytes.size());
        m_nulls[size_t(i)] = 0;
        return true;
    }

    void setNull(int i) { m_nulls[size_t(i)] = -1; }

    bool execute() { return m_ok && !isc_dsql_execute(m_status, &m_transaction, &m_statement, 1, sqlda()); }

    bool commit()
    {
        if (!m_ok || isc_dsql_free_statement(m_status, &m_statement, DSQL_drop))
            return false;
        m_statement = 0;
        if (isc_commit_transaction(m_status, &m_transaction))
            return false;
        m_transaction = 0;
        return true;
    }

    void printError() { isc_print_status(m_status); }

private:
    XSQLDA *sqlda() { return reinterpret_cast<XSQLDA *>(m_daBuffer.data()); }

    ISC_STATUS_ARRAY m_status = {};
    isc_tr_handle m_transaction = 0;
    isc_stmt_handle m_statement = 0;
    std::vector<char> m_daBuffer;
    std::vector<std::vector<char>> m_buffers;
    std::vector<short> m_nulls;
    std::vector<short> m_types;
    std::vector<short> m_lengths;
    bool m_ok = false;
};
