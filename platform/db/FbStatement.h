#pragma once

#include "platform/db/FbError.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class FbDatabase;
class FbTransaction;

// Whether a value of this type is a number (integers and floating point; not booleans).
bool fbIsNumberType(int typeId);

// The index just past a quoted literal that starts at start ('...' or "...", a doubled quote inside).
int fbEndOfLiteral(const QString &text, int start);

// What a result column or a parameter is.
struct FbFieldInfo
{
    QString name;     // the column's alias, upper case unless quoted
    QString relation; // the table it comes from, when it comes from one
    int sqlType = 0;  // the Firebird type without the null bit
    int subType = 0;
    int scale = 0;
    int length = 0; // bytes
    bool nullable = true;
    QMetaType::Type metaType = QMetaType::UnknownType;
};

// The text of a statement with its ":NAME" parameters turned into positional markers.
struct FbParsedSql
{
    QString sql;           // with "?" in place of every named parameter
    QStringList positions; // the upper-case name of the parameter at each marker
    QStringList names;     // each name once, in order of first appearance

    static FbParsedSql parse(const QString &text);
};

// One prepared statement on the database's attachment: positional parameters in, rows out.
// Callers report failures; the statement only keeps the last error.
class FbStatement
{
public:
    explicit FbStatement(FbDatabase *database);
    ~FbStatement();
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    // Prepares the text as it stands (positional "?" markers only).
    bool prepare(FbTransaction *transaction, const QString &sql);
    bool isPrepared() const { return m_handle != 0; }
    const QString &sql() const { return m_sql; }
    // Frees the server-side statement; prepare() again before the next use.
    void release();
    // The database is going away: forget it.
    void detach();

    int paramCount() const { return int(m_in.size()); }
    const FbFieldInfo &paramInfo(int i) const { return m_in[size_t(i)].info; }
    // Converts the value for the parameter; an invalid or null variant sends NULL.
    bool setParam(int i, const QVariant &value);

    bool isSelect() const;
    // A select without FOR UPDATE: it reads and nothing else. A WITH LOCK one prepares as plain too (only its
    // fetch asks for the locks), so run it in a read-only transaction, which refuses them.
    bool isPlainSelect() const;
    bool execute(FbTransaction *transaction);
    // Next row of an open cursor; false at the end (then atEnd() is true) or on failure.
    bool fetch();
    bool atEnd() const { return m_atEnd; }
    bool cursorOpen() const { return m_cursorOpen; }
    void closeCursor();
    int rowsAffected();

    int columnCount() const { return int(m_out.size()); }
    const FbFieldInfo &columnInfo(int i) const { return m_out[size_t(i)].info; }
    QVariant columnValue(int i);
    bool columnIsNull(int i) const;
    // The bytes of a column of the fetched row as the client API holds them (a VARCHAR without its length
    // word, a CHAR without its trailing blanks); null for a NULL value. A blob column holds its blob's id.
    const char *columnData(int i, int &length) const;
    // The bytes of a blob column of the fetched row as stored (a text blob's UTF-8); false when it is NULL or
    // cannot be read (then lastError() says why).
    bool columnBlobBytes(int i, QByteArray &bytes);

    const FbError &lastError() const { return m_lastError; }

    // Names of the parameters by position, for the log and error reports.
    void setParamNames(const QStringList &positions) { m_paramNames = positions; }
    // The bound values by name (each name once), as the error report lists them.
    QList<QPair<QString, QVariant>> namedParams() const;

private:
    struct Var
    {
        FbFieldInfo info;
        short sqlType = 0; // as described, with the null bit
        short sqlLen = 0;
        std::vector<char> data;
        short ind = 0;
        QByteArray blob; // a blob parameter's bytes, written when the statement executes
        bool blobPending = false;
    };

    bool check(const long *status);
    bool describe(void *sqlda, std::vector<Var> &vars, bool input);
    void bindVars(void *sqlda, std::vector<Var> &vars);
    bool writeBlob(Var &v, const QByteArray &bytes);
    QVariant readBlob(const Var &v);
    QByteArray readBlobBytes(const Var &v, bool &ok);

    FbDatabase *m_database;
    unsigned int m_handle = 0;
    unsigned int *m_transaction = nullptr; // of the last execution, for blob access
    QString m_sql;
    int m_type = 0;
    std::unique_ptr<char[]> m_inDa;
    std::unique_ptr<char[]> m_outDa;
    std::vector<Var> m_in;
    std::vector<Var> m_out;
    std::vector<QVariant> m_inValues;
    QStringList m_paramNames;
    bool m_bindError = false;
    bool m_singleton = false; // a procedure or RETURNING row that came with the execution
    bool m_cursorOpen = false;
    bool m_atEnd = true;
    FbError m_lastError;
};
