/*
 * Runs one SQL statement through the Firebird client library. prepare() allocates the handle, asks
 * the server for the columns and parameters, and points the XSQLDA descriptors at buffers in m_out
 * and m_in. setParam() then fills the input buffers, execute() sends them, and fetch() has the
 * library overwrite the output buffers, which the column methods decode. Calls that fail at the
 * server leave the reason in m_lastError. The two SQL scanners here, fbEndOfLiteral() and
 * FbParsedSql::parse(), work on text alone and need no connection.
 */
#include "platform/db/FbStatement.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/db/FbSqlMonitor.h"
#include "platform/db/FbTransaction.h"

#include <QDateTime>

#include <ibase.h>

#include <cstring>
#include <limits>

namespace {

XSQLDA *sqlda(const std::unique_ptr<char[]> &p)
{
    return reinterpret_cast<XSQLDA *>(p.get());
}

// An XSQLDA is a header followed by as many XSQLVAR entries as were allocated, so it lives in a
// plain byte array. At least one entry is made even for n = 0. sqln tells the library how many
// entries fit; it reports the number really needed in sqld.
std::unique_ptr<char[]> allocSqlda(int n)
{
    const int count = n < 1 ? 1 : n;
    std::unique_ptr<char[]> p(new char[XSQLDA_LENGTH(count)]);
    std::memset(p.get(), 0, XSQLDA_LENGTH(count));
    XSQLDA *da = reinterpret_cast<XSQLDA *>(p.get());
    da->version = SQLDA_VERSION1;
    da->sqln = short(count);
    return p;
}

// Only changes the pointer type for check(), which casts it back before reading the entries.
const long *asLong(const ISC_STATUS *s)
{
    return reinterpret_cast<const long *>(s);
}

// Firebird dates count days from 17 November 1858; times count tenths of milliseconds.
constexpr qint64 kJulianDayOfIscZero = 2400001;

// 17 November 1858 becomes 0 and 1 January 2000, Julian day 2451545, becomes 51544. decodeDate()
// is the reverse.
ISC_DATE encodeDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfIscZero);
}

ISC_TIME encodeTime(const QTime &t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kJulianDayOfIscZero);
}

// Anything finer than a millisecond is dropped, as QTime cannot hold it.
QTime decodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// Zero or a negative n gives 1. It turns a negative column scale into its factor: scale -2 gives
// 100.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Expects the SQL type without its nullable bit. Scaled integers become Double, so a column of
// scale -2 holding 1234 shows as 12.34. The subtype means different things by type: for text
// columns 1 is the character set of raw bytes, for blobs 1 is text.
QMetaType::Type metaTypeOf(int type, int subType, int scale)
{
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return subType == 1 ? QMetaType::QByteArray : QMetaType::QString; // character set OCTETS
    case SQL_SHORT:
    case SQL_LONG:
        return scale < 0 ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return scale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType::Double;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_BLOB:
        return subType == 1 ? QMetaType::QString : QMetaType::QByteArray;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        return QMetaType::UnknownType;
    }
}

// Bool counts as a number here though not in fbIsNumberType(), so true sent to an integer column
// becomes 1.
bool isNumericVariant(const QVariant &v)
{
    return fbIsNumberType(v.typeId()) || v.typeId() == QMetaType::Bool;
}

// Tells the values that can be scaled in whole numbers, without a detour through double that would
// blur large ones.
bool isIntegralVariant(const QVariant &v)
{
    return isNumericVariant(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// The text form of a value sent into a text column or left to the server to convert.
QByteArray textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits keep the noise of binary fractions out of the text: 0.1 is sent as 0.1,
        // not as 0.10000000000000001.
        return QByteArray::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
    case QMetaType::Bool:
        return v.toBool() ? QByteArray("1") : QByteArray("0");
    default:
        return v.toString().toUtf8();
    }
}

} // namespace

bool fbIsNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Returns the position after the closing quote of the literal that opens at start, which must be
// the index of a quote. A doubled quote belongs to the literal: for 'it''s' opened at 0 the result
// is 7. Without a closing quote it is the length of the text, so callers that go on from there end
// their loop.
int fbEndOfLiteral(const QString &text, int start)
{
    const int n = int(text.size());
    const QChar quote = text[start];
    int j = start + 1;
    while (j < n) {
        if (text[j] == quote) {
            if (j + 1 < n && text[j + 1] == quote) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    return qMin(j + 1, n);
}

// Replaces each :name by the "?" the server expects and notes which name stands at which position.
// "A = :id OR B = :ID" becomes "A = ? OR B = ?" with ID twice in positions and once in names.
// Literals and comments are copied unchanged, so a colon inside them is no parameter.
FbParsedSql FbParsedSql::parse(const QString &text)
{
    FbParsedSql r;
    r.sql.reserve(text.size());
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int j = fbEndOfLiteral(text, i);
            r.sql += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            int j = int(text.indexOf(QLatin1Char('\n'), i));
            j = j < 0 ? n : j;
            r.sql += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            int j = int(text.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            r.sql += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (text[i + 1].isLetter() || text[i + 1] == QLatin1Char('_'))) {
            // The name runs over letters, digits, "_" and "$". A colon not followed by a letter or
            // underscore is copied as ordinary text.
            int j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('$')))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1).toUpper();
            r.positions << name;
            if (!r.names.contains(name))
                r.names << name;
            r.sql += QLatin1Char('?');
            i = j;
        } else {
            r.sql += c;
            ++i;
        }
    }
    return r;
}

FbStatement::FbStatement(FbDatabase *database) : m_database(database)
{
}

FbStatement::~FbStatement()
{
    release();
}

// A status vector reports an error when its first entry is 1 and its second is not 0. Returns
// false and keeps the error in that case, so a method can end a failed call with "return
// check(...)".
bool FbStatement::check(const long *status)
{
    const ISC_STATUS *s = reinterpret_cast<const ISC_STATUS *>(status);
    if (s[0] == 1 && s[1] != 0) {
        m_lastError = FbError::fromStatus(status);
        return false;
    }
    return true;
}

// Releases first, because release() still needs the database to free the handle and unregister.
// Afterwards prepare() refuses to run.
void FbStatement::detach()
{
    release();
    m_database = nullptr;
}

// Returns the object to its unprepared state; a second call finds no handle and does no harm. The
// cursor is closed while the handle still exists. Without a connection the handle is only
// forgotten, as there is no server to free it on. Descriptors and buffers go together, since the
// descriptors point into the buffers.
void FbStatement::release()
{
    closeCursor();
    if (m_handle) {
        ISC_STATUS_ARRAY st;
        if (m_database && m_database->isConnected())
            isc_dsql_free_statement(st, &m_handle, DSQL_drop);
        m_handle = 0;
        if (m_database)
            m_database->unregisterStatement(this);
    }
    m_in.clear();
    m_out.clear();
    m_inValues.clear();
    m_inDa.reset();
    m_outDa.reset();
}

// Copies what the server said about each column or parameter into a Var and sizes its buffer. The
// lowest bit of sqltype is the nullable flag and is split off: 449 is SQL_VARYING (448) that may
// be NULL.
bool FbStatement::describe(void *da, std::vector<Var> &vars, bool input)
{
    XSQLDA *d = static_cast<XSQLDA *>(da);
    vars.assign(size_t(d->sqld), Var());
    for (int i = 0; i < d->sqld; ++i) {
        XSQLVAR &x = d->sqlvar[i];
        Var &v = vars[size_t(i)];
        v.sqlType = x.sqltype;
        v.sqlLen = x.sqllen;
        v.info.sqlType = x.sqltype & ~1;
        v.info.subType = x.sqlsubtype;
        v.info.scale = x.sqlscale;
        v.info.length = x.sqllen;
        v.info.nullable = (x.sqltype & 1) != 0;
        v.info.name = QString::fromUtf8(x.aliasname, x.aliasname_length);
        // The alias is preferred, with the column's own name in its place when the alias is empty.
        if (v.info.name.isEmpty())
            v.info.name = QString::fromUtf8(x.sqlname, x.sqlname_length);
        v.info.relation = QString::fromUtf8(x.relname, x.relname_length);
        v.info.metaType = metaTypeOf(v.info.sqlType, v.info.subType, v.info.scale);
        // A VARYING value has a 2-byte length in front, so one of 10 bytes needs 12. Others get at
        // least 8 bytes, enough for a timestamp or a blob id.
        const int size = v.info.sqlType == SQL_VARYING ? x.sqllen + 2 : qMax<int>(x.sqllen, 8);
        v.data.assign(size_t(size), 0);
        // Parameters start out as NULL until setParam() gives them a value.
        v.ind = input ? -1 : 0;
    }
    return true;
}

// The descriptor keeps raw pointers into vars, so the vector must not be resized afterwards, and a
// Var whose data is reallocated must have its sqldata set again. The nullable bit is set on every
// entry so that the indicator is used.
void FbStatement::bindVars(void *da, std::vector<Var> &vars)
{
    XSQLDA *d = static_cast<XSQLDA *>(da);
    for (size_t i = 0; i < vars.size(); ++i) {
        XSQLVAR &x = d->sqlvar[i];
        x.sqltype = short(vars[i].sqlType | 1);
        x.sqllen = vars[i].sqlLen;
        x.sqldata = vars[i].data.data();
        x.sqlind = &vars[i].ind;
    }
}

// Discards the statement held before, then allocates, prepares and describes the new one. A
// failure at the server after the allocation keeps the error and releases everything again, so no
// half-prepared handle remains.
bool FbStatement::prepare(FbTransaction *transaction, const QString &sql)
{
    release();
    m_sql = sql;
    if (!m_database || !m_database->isConnected() || !transaction) {
        m_lastError = FbError();
        m_lastError.kind = keOther;
        m_lastError.sqlCode = -901;
        m_lastError.message = m_lastError.ibMessage = QStringLiteral("The database is not connected");
        return false;
    }
    if (!transaction->ensureStarted()) {
        m_lastError = FbError();
        m_lastError.kind = keOther;
        m_lastError.message = m_lastError.ibMessage = QStringLiteral("The transaction cannot be started");
        return false;
    }
    ISC_STATUS_ARRAY st;
    if (isc_dsql_allocate_statement(st, m_database->handle(), &m_handle)) {
        m_handle = 0;
        return check(asLong(st));
    }
    m_database->registerStatement(this);
    const unsigned short dialect = static_cast<unsigned short>(m_database->sqlDialect());

    // Room for 20 columns covers many statements in one call. With 35 columns sqld is 35 and sqln
    // 20: the descriptor is made anew and only described again, as the statement itself is already
    // prepared.
    m_outDa = allocSqlda(20);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(st, transaction->handle(), &m_handle, 0, text.constData(), dialect, sqlda(m_outDa))) {
        check(asLong(st));
        release();
        return false;
    }
    if (sqlda(m_outDa)->sqld > sqlda(m_outDa)->sqln) {
        m_outDa = allocSqlda(sqlda(m_outDa)->sqld);
        if (isc_dsql_describe(st, &m_handle, dialect, sqlda(m_outDa))) {
            check(asLong(st));
            release();
            return false;
        }
    }
    describe(sqlda(m_outDa), m_out, false);
    bindVars(sqlda(m_outDa), m_out);

    // The parameters follow the same pattern, with room for 10 at first.
    m_inDa = allocSqlda(10);
    if (isc_dsql_describe_bind(st, &m_handle, dialect, sqlda(m_inDa))) {
        check(asLong(st));
        release();
        return false;
    }
    if (sqlda(m_inDa)->sqld > sqlda(m_inDa)->sqln) {
        m_inDa = allocSqlda(sqlda(m_inDa)->sqld);
        if (isc_dsql_describe_bind(st, &m_handle, dialect, sqlda(m_inDa))) {
            check(asLong(st));
            release();
            return false;
        }
    }
    describe(sqlda(m_inDa), m_in, true);
    bindVars(sqlda(m_inDa), m_in);
    m_inValues.assign(m_in.size(), QVariant());

    // The reply is the item code, a 2-byte length and the value, least significant byte first.
    // When the question fails the type stays 0, and the statement is not treated as a select.
    char items[] = {isc_info_sql_stmt_type};
    char buf[16];
    m_type = 0;
    if (!isc_dsql_sql_info(st, &m_handle, sizeof items, items, sizeof buf, buf) && buf[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(buf + 1, 2));
        m_type = int(isc_vax_integer(buf + 3, len));
    }
    return true;
}

// Includes SELECT ... FOR UPDATE. execute() opens a cursor for these types only.
bool FbStatement::isSelect() const
{
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

bool FbStatement::isPlainSelect() const
{
    return m_type == isc_info_sql_stmt_select;
}

// Converts the value to the parameter's own type where it can, and otherwise sends it as text for
// the server to convert or refuse. i counts from 0; false is returned only when it is out of
// range.
bool FbStatement::setParam(int i, const QVariant &value)
{
    if (i < 0 || i >= int(m_in.size()))
        return false;
    Var &v = m_in[size_t(i)];
    // The value as given is kept beside the converted one, for the log and namedParams().
    m_inValues[size_t(i)] = value;
    XSQLVAR &x = sqlda(m_inDa)->sqlvar[i];
    // An earlier value may have turned this entry into text, so the type and length from prepare()
    // are put back first.
    x.sqltype = short(v.sqlType | 1);
    x.sqllen = v.sqlLen;
    v.blobPending = false;
    if (!value.isValid() || value.isNull()) {
        v.ind = -1;
        x.sqldata = v.data.data();
        return true;
    }
    v.ind = 0;
    const int type = v.info.sqlType;
    const bool numeric = isNumericVariant(value);
    // Describes the parameter as text of this length for the coming execution and replaces its
    // buffer. The length field is a short, which sets the limit at 32767 bytes.
    auto asText = [&](const QByteArray &bytes) {
        if (bytes.size() > 32767) {
            // Longer than any text column holds: refuse at execution rather than cut it.
            m_bindError = true;
            v.ind = -1;
            x.sqldata = v.data.data();
            return;
        }
        v.data.assign(bytes.constData(), bytes.constData() + bytes.size());
        // Keeps one byte to point at for an empty text, whose length is still sent as 0.
        if (v.data.empty())
            v.data.push_back(0);
        x.sqltype = SQL_TEXT | 1;
        x.sqllen = short(bytes.size());
        x.sqldata = v.data.data();
    };
    // Undoes asText() on the buffer: brings it back to the size describe() chose and points the
    // descriptor at it again, as a new allocation may have moved it.
    auto restoreBuffer = [&]() {
        const size_t size = size_t(type == SQL_VARYING ? v.sqlLen + 2 : qMax<int>(v.sqlLen, 8));
        if (v.data.size() != size)
            v.data.assign(size, 0);
        x.sqldata = v.data.data();
    };

    switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        if (!numeric) {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            if (!ok) {
                asText(textOf(value));
                return true;
            }
            restoreBuffer();
            // Rounding matters because binary fractions fall short: 1.15 * 100 comes to
            // 114.99999999999999, which a plain cast would make 114 instead of 115.
            const qint64 scaled = v.info.scale < 0 ? qRound64(d * double(pow10(-v.info.scale))) : qint64(d);
            if (type == SQL_SHORT)
                *reinterpret_cast<short *>(v.data.data()) = short(scaled);
            else if (type == SQL_LONG)
                *reinterpret_cast<ISC_LONG *>(v.data.data()) = ISC_LONG(scaled);
            else
                *reinterpret_cast<ISC_INT64 *>(v.data.data()) = scaled;
            return true;
        }
        restoreBuffer();
        qint64 scaled;
        // Whole numbers are scaled without double: 5 for a column of scale -2 becomes 500 exactly.
        // Fractions are rounded as above.
        if (v.info.scale < 0) {
            scaled = isIntegralVariant(value) ? value.toLongLong() * pow10(-v.info.scale)
                                              : qRound64(value.toDouble() * double(pow10(-v.info.scale)));
        } else {
            scaled = isIntegralVariant(value) ? value.toLongLong() : qint64(value.toDouble());
        }
        if (type == SQL_SHORT)
            *reinterpret_cast<short *>(v.data.data()) = short(scaled);
        else if (type == SQL_LONG)
            *reinterpret_cast<ISC_LONG *>(v.data.data()) = ISC_LONG(scaled);
        else
            *reinterpret_cast<ISC_INT64 *>(v.data.data()) = scaled;
        return true;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        if (numeric) {
            d = value.toDouble();
        } else {
            bool ok = false;
            d = value.toString().trimmed().toDouble(&ok);
            if (!ok) {
                asText(textOf(value));
                return true;
            }
        }
        restoreBuffer();
        if (type == SQL_FLOAT)
            *reinterpret_cast<float *>(v.data.data()) = float(d);
        else
            *reinterpret_cast<double *>(v.data.data()) = d;
        return true;
    }
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
        // Only real date and time values are encoded here. A string leaves dt invalid and goes as
        // text, so the server reads its format. A time alone sent to a timestamp gets 17 November
        // 1858 as its day.
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1858, 11, 17), value.toTime());
        if (!dt.isValid()) {
            asText(textOf(value));
            return true;
        }
        restoreBuffer();
        if (type == SQL_TIMESTAMP) {
            auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(v.data.data());
            ts->timestamp_date = encodeDate(dt.date());
            ts->timestamp_time = encodeTime(dt.time());
        } else if (type == SQL_TYPE_DATE) {
            *reinterpret_cast<ISC_DATE *>(v.data.data()) = encodeDate(dt.date());
        } else {
            *reinterpret_cast<ISC_TIME *>(v.data.data()) = encodeTime(dt.time());
        }
        return true;
    }
    case SQL_BOOLEAN:
        restoreBuffer();
        *reinterpret_cast<unsigned char *>(v.data.data()) = value.toBool() ? 1 : 0;
        return true;
    // Only remembers the bytes. A blob must be created inside a transaction, and which one is
    // known only in execute().
    case SQL_BLOB:
        restoreBuffer();
        v.blob = textOf(value);
        v.blobPending = true;
        return true;
    default:
        asText(textOf(value));
        return true;
    }
}

// Creates a blob in the transaction of this execution and puts its id into the parameter's buffer.
// The segment length is an unsigned short, so the bytes go in pieces of up to 32768: 70000 bytes
// make 32768, 32768 and 4464. A blob that fails midway is cancelled. Empty input gives an empty
// blob, not NULL.
bool FbStatement::writeBlob(Var &v, const QByteArray &bytes)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id;
    if (isc_create_blob2(st, m_database->handle(), m_transaction, &blob, &id, 0, nullptr))
        return check(asLong(st));
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const unsigned short len = static_cast<unsigned short>(qMin<qsizetype>(bytes.size() - pos, 32768));
        if (isc_put_segment(st, &blob, len, bytes.constData() + pos)) {
            check(asLong(st));
            isc_cancel_blob(st, &blob);
            return false;
        }
        pos += len;
    }
    if (isc_close_blob(st, &blob))
        return check(asLong(st));
    std::memcpy(v.data.data(), &id, sizeof id);
    return true;
}

// Opens the blob whose id lies in the column buffer, using the transaction handle kept by
// execute(), so it must be called while that transaction is still active. ok tells whether the
// blob could be opened.
QByteArray FbStatement::readBlobBytes(const Var &v, bool &ok)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id;
    std::memcpy(&id, v.data.data(), sizeof id);
    QByteArray bytes;
    ok = !isc_open_blob2(st, m_database->handle(), m_transaction, &blob, &id, 0, nullptr);
    if (!ok) {
        check(asLong(st));
        return bytes;
    }
    // With the length known the segments are read into place and reading stops at the last byte: the call
    // past the end costs more than all the others (the engine reports the end as an error).
    char items[] = {isc_info_blob_total_length};
    char info[16];
    // Stays -1 when the length cannot be learned; the loop further down then reads until the
    // engine stops it.
    qint64 total = -1;
    if (!isc_blob_info(st, &blob, sizeof items, items, sizeof info, info) && info[0] == isc_info_blob_total_length) {
        const short len = short(isc_vax_integer(info + 1, 2));
        total = isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(info + 3), len);
    }
    if (total >= 0 && total <= std::numeric_limits<int>::max()) {
        bytes.resize(qsizetype(total));
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            unsigned short got = 0;
            const auto want = static_cast<unsigned short>(qMin<qsizetype>(bytes.size() - pos, 32768));
            const ISC_STATUS rc = isc_get_segment(st, &blob, &got, want, bytes.data() + pos);
            // isc_segment is no failure: the segment was longer than the space offered, and the
            // next call brings its remainder.
            if (rc != 0 && rc != isc_segment)
                break;
            pos += got;
        }
        // Cuts off the part that was reserved but not filled when reading stopped early.
        bytes.truncate(pos);
    } else {
        char buf[32768];
        unsigned short got = 0;
        for (;;) {
            const ISC_STATUS rc = isc_get_segment(st, &blob, &got, sizeof buf, buf);
            if (rc != 0 && rc != isc_segment)
                break;
            bytes.append(buf, got);
        }
    }
    isc_close_blob(st, &blob);
    return bytes;
}

// Returns false for NULL, for a column that is no blob and for a blob that cannot be opened; bytes
// is then empty.
bool FbStatement::columnBlobBytes(int i, QByteArray &bytes)
{
    const Var &v = m_out[size_t(i)];
    bool ok = false;
    if (v.ind >= 0 && v.info.sqlType == SQL_BLOB)
        bytes = readBlobBytes(v, ok);
    else
        bytes.clear();
    return ok;
}

QVariant FbStatement::readBlob(const Var &v)
{
    bool ok = false;
    const QByteArray bytes = readBlobBytes(v, ok);
    if (!ok)
        return QVariant();
    if (v.info.subType == 1)
        return QString::fromUtf8(bytes);
    return bytes;
}

// Runs the prepared statement with the parameters as they stand and may be repeated without
// preparing again. A select leaves a cursor open for fetch(); another statement with output
// columns has its one row in the buffers on return. The transaction is started when needed.
bool FbStatement::execute(FbTransaction *transaction)
{
    closeCursor();
    m_singleton = false;
    m_atEnd = true;
    m_lastError = FbError();
    if (!m_handle || !transaction || !transaction->ensureStarted()) {
        m_lastError.kind = keOther;
        m_lastError.message = m_lastError.ibMessage = QStringLiteral("The statement cannot run");
        return false;
    }
    // Kept beyond this call, since blobs of the fetched rows are opened with it later.
    m_transaction = transaction->handle();
    // setParam() leaves only a flag for a text that is too long, because the error is reset at the
    // start of each execution. The flag is cleared here, so the refusal comes once.
    if (m_bindError) {
        m_bindError = false;
        m_lastError = FbError();
        m_lastError.kind = keOther;
        m_lastError.sqlCode = -802;
        m_lastError.message = m_lastError.ibMessage = QStringLiteral("A parameter value is too long for its column");
        return false;
    }
    // blobPending stays set, so running again with the same parameters writes a new blob with a
    // new id.
    for (Var &v : m_in) {
        if (v.blobPending && v.ind == 0 && !writeBlob(v, v.blob))
            return false;
    }
    // Traced and logged before the call to the server, so a statement that fails there appears
    // too.
    if (FbSqlMonitor *mon = m_database->monitor())
        mon->trace(m_sql);
    // The text with all parameters is put together only when the log is on. Parameters without a
    // name are numbered from 1.
    if (m_database->logger() && m_database->logger()->isActive()) {
        QString line = QStringLiteral("Execute: ") + m_sql;
        for (size_t i = 0; i < m_inValues.size(); ++i) {
            const QString name = int(i) < m_paramNames.size() ? m_paramNames[int(i)] : QString::number(i + 1);
            const QVariant &val = m_inValues[i];
            line += QStringLiteral("\n  ") + name +
                    (val.isNull() ? QStringLiteral(" = NULL")
                                  : QStringLiteral(" = ") + FbDatabase::shownParamValue(name, val.toString()));
        }
        m_database->log(line);
    }
    ISC_STATUS_ARRAY st;
    const unsigned short dialect = static_cast<unsigned short>(m_database->sqlDialect());
    XSQLDA *in = m_in.empty() ? nullptr : sqlda(m_inDa);
    if (isSelect()) {
        if (isc_dsql_execute(st, m_transaction, &m_handle, dialect, in))
            return check(asLong(st));
        m_cursorOpen = true;
        m_atEnd = false;
        return true;
    }
    // Covers statements such as INSERT ... RETURNING or EXECUTE PROCEDURE. The library writes
    // their one row straight into the output buffers, with no cursor.
    XSQLDA *out = m_out.empty() ? nullptr : sqlda(m_outDa);
    if (isc_dsql_execute2(st, m_transaction, &m_handle, dialect, in, out))
        return check(asLong(st));
    if (out) {
        m_singleton = true;
        m_atEnd = false;
    }
    return true;
}

// True means the output buffers now hold the next row, and the one before is overwritten. After
// false an empty m_lastError means the rows have ended, a filled one that fetching failed.
bool FbStatement::fetch()
{
    m_lastError = FbError();
    if (m_singleton) {
        // The one row came with the execution; the next fetch ends it.
        m_singleton = false;
        m_atEnd = true;
        return false;
    }
    if (!m_cursorOpen) {
        m_atEnd = true;
        return false;
    }
    ISC_STATUS_ARRAY st;
    const ISC_STATUS rc =
        isc_dsql_fetch(st, &m_handle, static_cast<unsigned short>(m_database->sqlDialect()), sqlda(m_outDa));
    if (rc == 0)
        return true;
    m_atEnd = true;
    // closeCursor() uses a status array of its own, so st still holds the error for check() below.
    closeCursor();
    // 100 is the library's code for no more rows.
    if (rc == 100)
        return false;
    check(asLong(st));
    return false;
}

// DSQL_close ends only the cursor and keeps the statement prepared, so execute() can run it again.
// Without a connection just the flag is cleared.
void FbStatement::closeCursor()
{
    if (m_cursorOpen && m_handle) {
        ISC_STATUS_ARRAY st;
        if (m_database && m_database->isConnected())
            isc_dsql_free_statement(st, &m_handle, DSQL_close);
    }
    m_cursorOpen = false;
}

// Asks the server for the record counts of the last execution and adds up inserts, updates and
// deletes; 3 updated and 1 inserted rows give 4. Rows merely read are not counted. Without a
// handle or an answer the result is 0.
int FbStatement::rowsAffected()
{
    if (!m_handle)
        return 0;
    ISC_STATUS_ARRAY st;
    char items[] = {isc_info_sql_records};
    char buf[64];
    if (isc_dsql_sql_info(st, &m_handle, sizeof items, items, sizeof buf, buf) || buf[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    // Skips the outer item code and its 2-byte length. What follows is a run of entries, each a
    // code, a 2-byte length and the count, up to isc_info_end.
    const char *p = buf + 3;
    const char *end = buf + sizeof buf;
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int count = int(isc_vax_integer(p, len));
        p += len;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count || item == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

bool FbStatement::columnIsNull(int i) const
{
    return m_out[size_t(i)].ind < 0;
}

// Hands out the bytes in the output buffer without copying, so they hold only until the next
// fetch, execution or release. NULL gives a null pointer. A VARYING value starts after its 2-byte
// length. A CHAR comes padded with blanks, which are left off unless it holds raw bytes: "ab" in a
// CHAR of 5 bytes has length 2. For a blob the bytes are only its id.
const char *FbStatement::columnData(int i, int &length) const
{
    const Var &v = m_out[size_t(i)];
    if (v.ind < 0) {
        length = 0;
        return nullptr;
    }
    const char *d = v.data.data();
    switch (v.info.sqlType) {
    case SQL_VARYING:
        length = *reinterpret_cast<const short *>(d);
        return d + 2;
    case SQL_TEXT:
        length = v.sqlLen;
        if (v.info.subType != 1) {
            while (length > 0 && d[length - 1] == ' ')
                --length;
        }
        return d;
    default:
        length = v.sqlLen;
        return d;
    }
}

// Decodes the column into a value of its own that outlives the buffer, with the types metaTypeOf()
// announces. It is not const because reading a blob calls the server and may set m_lastError.
QVariant FbStatement::columnValue(int i)
{
    const Var &v = m_out[size_t(i)];
    if (v.ind < 0)
        return QVariant();
    const char *d = v.data.data();
    switch (v.info.sqlType) {
    case SQL_TEXT: {
        int len = v.sqlLen;
        if (v.info.subType == 1)
            return QByteArray(d, len);
        while (len > 0 && d[len - 1] == ' ')
            --len;
        return QString::fromUtf8(d, len);
    }
    case SQL_VARYING: {
        const short len = *reinterpret_cast<const short *>(d);
        if (v.info.subType == 1)
            return QByteArray(d + 2, len);
        return QString::fromUtf8(d + 2, len);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 n;
        if (v.info.sqlType == SQL_SHORT)
            n = *reinterpret_cast<const short *>(d);
        else if (v.info.sqlType == SQL_LONG)
            n = *reinterpret_cast<const ISC_LONG *>(d);
        else
            n = *reinterpret_cast<const ISC_INT64 *>(d);
        if (v.info.scale < 0)
            return double(n) / double(pow10(-v.info.scale));
        if (v.info.sqlType == SQL_INT64)
            return n;
        return int(n);
    }
    case SQL_FLOAT:
        return double(*reinterpret_cast<const float *>(d));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double *>(d);
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(d);
        return QDateTime(decodeDate(ts->timestamp_date), decodeTime(ts->timestamp_time));
    }
    case SQL_TYPE_DATE:
        return decodeDate(*reinterpret_cast<const ISC_DATE *>(d));
    case SQL_TYPE_TIME:
        return decodeTime(*reinterpret_cast<const ISC_TIME *>(d));
    case SQL_BLOB:
        return readBlob(v);
    case SQL_BOOLEAN:
        return bool(*reinterpret_cast<const unsigned char *>(d));
    default:
        return QVariant();
    }
}

// Lists each name once, in order of first use, with the value at its first position. The positions
// ID, NAME, ID give two pairs. Positions without a name appear under their number, counted from 1,
// as in the log.
QList<QPair<QString, QVariant>> FbStatement::namedParams() const
{
    QList<QPair<QString, QVariant>> out;
    QStringList seen;
    for (size_t i = 0; i < m_inValues.size(); ++i) {
        const QString name = int(i) < m_paramNames.size() ? m_paramNames[int(i)] : QString::number(i + 1);
        if (seen.contains(name))
            continue;
        seen << name;
        out << qMakePair(name, m_inValues[i]);
    }
    return out;
}
