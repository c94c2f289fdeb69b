/*
 * Packs rows into large memory blocks and turns their fields back into QVariants when asked.
 * setFields() fixes the layout of a row: null bits first, then the fixed slots, then the bytes of
 * the variable fields. Both append methods build the first two parts in scratch members and list
 * pointers to the variable bytes; finish() copies it all into one piece taken from allocate(). A
 * row carries no description of itself, so its pointer can be read only under the layout it was
 * written with, and only until clear() or setFields().
 */
#include "platform/db/FbRowStore.h"

#include <QDateTime>

#include <ibase.h>

#include <cstring>

namespace {

// Firebird dates count days from 17 November 1858; times count tenths of milliseconds.
constexpr qint64 kJulianDayOfIscZero = 2400001;
// Size of the blocks after the first. A row larger than this gets a block of exactly its own size
// from allocate().
constexpr size_t kBlockSize = 256 * 1024;
// The first block is small and kept when the store is cleared: a list of a few rows read again at every move
// of its master allocates nothing.
constexpr size_t kFirstBlockSize = 8 * 1024;

// Slots follow each other without padding, so a 4-byte number may start at an odd address, for
// example right after a Bool. Copying the bytes works at any address, where a cast pointer would
// need an aligned one.
template<typename T> T load(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template<typename T> void store(char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Ten to the power n in whole numbers; zero or a negative n gives 1. A column of scale -2 holding
// 12345 is divided by pow10(2) = 100 and reads as 123.45.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

} // namespace

// Gives each field its offset by adding up the sizes of the fields before it. The fields Int,
// QString, Bool, QString get slots 0, 4, 8 and 9, so m_fixedBytes is 13 and m_nullBytes 1; the
// last one has prevVar 4, the first text has -1.
void FbRowStore::setFields(const std::vector<FbFieldInfo> &fields)
{
    // Rows written under the old layout would be misread under the new one, so they go first.
    clear();
    m_fields.assign(fields.size(), Field());
    // One bit per field, rounded up to whole bytes: 8 fields need 1 byte, 9 need 2.
    m_nullBytes = int((fields.size() + 7) / 8);
    int slot = 0, prevVar = -1;
    for (size_t i = 0; i < fields.size(); ++i) {
        Field &f = m_fields[i];
        switch (fields[i].metaType) {
        case QMetaType::Int:
            f.kind = Int32;
            break;
        case QMetaType::LongLong:
            f.kind = Int64;
            break;
        case QMetaType::Double:
            f.kind = Double;
            break;
        case QMetaType::QDateTime:
            f.kind = DateTime;
            break;
        case QMetaType::QDate:
            f.kind = Date;
            break;
        case QMetaType::QTime:
            f.kind = Time;
            break;
        case QMetaType::Bool:
            f.kind = Bool;
            break;
        case QMetaType::QString:
            f.kind = Text;
            break;
        case QMetaType::QByteArray:
            f.kind = Bytes;
            break;
        // A type without a kind takes no room in the row, and the append methods mark it NULL.
        default:
            f.kind = None;
            break;
        }
        f.slot = slot;
        // These sizes must match what the append methods store and value() loads. A DateTime is
        // two 4-byte halves: the Julian day, then the milliseconds of the day.
        switch (f.kind) {
        case Int64:
        case Double:
        case DateTime:
            slot += 8;
            break;
        case Int32:
        case Date:
        case Time:
            slot += 4;
            break;
        case Bool:
            slot += 1;
            break;
        case Text:
        case Bytes:
            // The end of its bytes after the fixed part; it starts where the variable field before it ends.
            f.prevVar = prevVar;
            prevVar = slot;
            slot += 4;
            break;
        case None:
            break;
        }
    }
    m_fixedBytes = slot;
}

// Invalidates every row handed out so far. A first block of the usual size is kept and filled
// again from its start, and later blocks are freed; a first block that was made larger for a big
// row is freed too.
void FbRowStore::clear()
{
    if (!m_blocks.empty() && m_firstBlock == kFirstBlockSize) {
        m_blocks.resize(1);
        m_free = m_blocks.front().get();
        m_left = m_held = kFirstBlockSize;
        return;
    }
    m_blocks.clear();
    m_free = nullptr;
    m_left = 0;
    m_held = 0;
}

// Cuts the next piece off the current block. When the piece does not fit, a new block is started
// and the rest of the old one stays unused: with 100 bytes left, a row of 300 goes to the start of
// a new block. Pieces are not freed singly, only with their blocks in clear().
char *FbRowStore::allocate(size_t size)
{
    if (size > m_left) {
        const size_t block = qMax(size, m_blocks.empty() ? kFirstBlockSize : kBlockSize);
        // Must come before the block is added, since an empty list is what tells that this is the
        // first one.
        if (m_blocks.empty())
            m_firstBlock = block;
        // Every byte of a row is written before it is read.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(block));
        m_free = m_blocks.back().get();
        m_left = block;
        m_held += block;
    }
    char *p = m_free;
    m_free += size;
    m_left -= size;
    return p;
}

// Joins the null bits and slots at fixed with the variable bytes. The list needs one entry for
// every Text or Bytes field, in field order and also for NULLs, or the later fields would take the
// wrong bytes. Each such slot receives the running end of its bytes: "ab", NULL and "cde" store
// the ends 2, 2 and 5.
FbRowStore::Row FbRowStore::finish(char *fixed, const std::vector<std::pair<const char *, int>> &texts)
{
    size_t var = 0;
    for (const auto &t : texts)
        var += size_t(t.second);
    const size_t head = size_t(m_nullBytes + m_fixedBytes);
    char *row = allocate(head + var);
    std::memcpy(row, fixed, head);
    char *out = row + head;
    size_t end = 0;
    size_t k = 0;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field &f = m_fields[i];
        if (f.kind != Text && f.kind != Bytes)
            continue;
        const auto &[data, length] = texts[k++];
        if (length > 0)
            std::memcpy(out + end, data, size_t(length));
        // The end is stored for empty and NULL fields too, because the next variable field reads
        // it as its own start.
        end += size_t(length);
        store<quint32>(row + m_nullBytes + f.slot, quint32(end));
    }
    return row;
}

// Expects setFields() to have been given this statement's columns in the same order: the field's
// kind decides the size of the slot, the column's SQL type what is written into it. Text pointers
// lead straight into the statement's buffers, so finish() has to copy them before the next fetch.
FbRowStore::Row FbRowStore::appendFetched(FbStatement &s)
{
    // Zeros clear the null bits and give the slots of NULL fields defined contents; the vector is
    // reused from row to row.
    m_row.assign(size_t(m_nullBytes + m_fixedBytes), 0);
    m_texts.clear();
    m_converted.clear();
    char *fixed = m_row.data() + m_nullBytes;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const Field &f = m_fields[size_t(i)];
        const FbFieldInfo &info = s.columnInfo(i);
        int length = 0;
        const char *d = s.columnData(i, length);
        const bool isVar = f.kind == Text || f.kind == Bytes;
        if (!d || f.kind == None) {
            m_row[size_t(i / 8)] |= char(1 << (i % 8));
            if (isVar)
                m_texts.emplace_back(nullptr, 0);
            continue;
        }
        char *slot = fixed + f.slot;
        switch (info.sqlType) {
        case SQL_SHORT:
        case SQL_LONG:
        // The three integer widths are widened to one type first. A scaled column has the kind
        // Double and is divided here; the others are stored whole in 8 or 4 bytes.
        case SQL_INT64: {
            const qint64 n = info.sqlType == SQL_SHORT  ? qint64(load<short>(d))
                             : info.sqlType == SQL_LONG ? qint64(load<ISC_LONG>(d))
                                                        : qint64(load<ISC_INT64>(d));
            if (f.kind == Double)
                store<double>(slot, double(n) / double(pow10(-info.scale)));
            else if (f.kind == Int64)
                store<qint64>(slot, n);
            else
                store<qint32>(slot, qint32(n));
            break;
        }
        case SQL_FLOAT:
            store<double>(slot, double(load<float>(d)));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            store<double>(slot, load<double>(d));
            break;
        // Moves the day to Qt's Julian day and the time to milliseconds, which value() can use
        // directly. Day 0 becomes 2400001, and noon, 432000000 tenths, becomes 43200000.
        case SQL_TIMESTAMP: {
            const auto ts = load<ISC_TIMESTAMP>(d);
            store<qint32>(slot, qint32(qint64(ts.timestamp_date) + kJulianDayOfIscZero));
            store<qint32>(slot + 4, qint32(ts.timestamp_time / 10));
            break;
        }
        case SQL_TYPE_DATE:
            store<qint32>(slot, qint32(qint64(load<ISC_DATE>(d)) + kJulianDayOfIscZero));
            break;
        case SQL_TYPE_TIME:
            store<qint32>(slot, qint32(load<ISC_TIME>(d) / 10));
            break;
        case SQL_BOOLEAN:
            *slot = char(*d ? 1 : 0);
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            m_texts.emplace_back(d, length);
            break;
        case SQL_BLOB: {
            // Its bytes as stored (a text blob's UTF-8, read back as the text). (A QByteArray's bytes stay where
            // they are when the list grows.)
            m_converted.emplace_back();
            // A blob that cannot be opened is kept as NULL, but still adds its empty entry to the
            // list.
            if (!s.columnBlobBytes(i, m_converted.back()))
                m_row[size_t(i / 8)] |= char(1 << (i % 8));
            m_texts.emplace_back(m_converted.back().constData(), int(m_converted.back().size()));
            break;
        }
        default: {
            const QVariant v = s.columnValue(i);
            m_converted.push_back(v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray());
            if (v.isNull())
                m_row[size_t(i / 8)] |= char(1 << (i % 8));
            m_texts.emplace_back(m_converted.back().constData(), int(m_converted.back().size()));
            break;
        }
        }
    }
    return finish(m_row.data(), m_texts);
}

// Does for loose values what appendFetched() does for a fetched row, with a conversion for each
// field. A list shorter than the fields leaves the remaining ones NULL; surplus values are
// ignored.
FbRowStore::Row FbRowStore::append(const QVector<QVariant> &values)
{
    m_row.assign(size_t(m_nullBytes + m_fixedBytes), 0);
    m_texts.clear();
    m_converted.clear();
    char *fixed = m_row.data() + m_nullBytes;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const Field &f = m_fields[size_t(i)];
        const QVariant &v = i < values.size() ? values[i] : QVariant();
        char *slot = fixed + f.slot;
        bool null = !v.isValid() || v.isNull() || f.kind == None;
        if (!null) {
            bool ok = true;
            switch (f.kind) {
            case Int32:
                store<qint32>(slot, qint32(v.toLongLong(&ok)));
                break;
            case Int64:
                store<qint64>(slot, v.toLongLong(&ok));
                break;
            case Double:
                store<double>(slot, v.toDouble(&ok));
                break;
            case DateTime:
            case Date:
            case Time: {
                // The three kinds go through one QDateTime: a date alone gets midnight, a time
                // alone the Firebird day zero. So 08:30 put into a DateTime field is stored as day
                // 2400001 and 30600000 milliseconds, while a Time field keeps only the second
                // number.
                QDateTime dt;
                if (v.typeId() == QMetaType::QDate)
                    dt = QDateTime(v.toDate(), QTime(0, 0));
                else if (v.typeId() == QMetaType::QTime)
                    dt = QDateTime(QDate(1858, 11, 17), v.toTime());
                else
                    dt = v.toDateTime();
                ok = dt.isValid();
                if (f.kind == Time) {
                    store<qint32>(slot, dt.time().msecsSinceStartOfDay());
                } else {
                    store<qint32>(slot, qint32(dt.date().toJulianDay()));
                    if (f.kind == DateTime)
                        store<qint32>(slot + 4, dt.time().msecsSinceStartOfDay());
                }
                break;
            }
            case Bool:
                *slot = char(v.toBool() ? 1 : 0);
                break;
            case Text:
            case Bytes:
                // A byte array meant for a Text field is stored unchanged and will be read back as
                // UTF-8.
                m_converted.push_back(f.kind == Text && v.typeId() != QMetaType::QByteArray ? v.toString().toUtf8()
                                                                                            : v.toByteArray());
                break;
            case None:
                break;
            }
            // The slot may already have been written when a conversion fails; the null bit keeps
            // it from being read.
            null = !ok;
        }
        if (null)
            m_row[size_t(i / 8)] |= char(1 << (i % 8));
        // m_converted.back() belongs to this field only when it is not NULL, hence the separate
        // empty entry.
        if (f.kind == Text || f.kind == Bytes) {
            if (null || m_converted.empty())
                m_texts.emplace_back(nullptr, 0);
            else
                m_texts.emplace_back(m_converted.back().constData(), int(m_converted.back().size()));
        }
    }
    return finish(m_row.data(), m_texts);
}

// A null row or a field number out of range counts as NULL too, so value() needs no checks of its
// own. Field 10 is bit 2 of byte 1.
bool FbRowStore::isNull(Row row, int field) const
{
    return !row || field < 0 || field >= int(m_fields.size()) || (row[field / 8] & char(1 << (field % 8)));
}

QVariant FbRowStore::value(Row row, int field) const
{
    if (isNull(row, field))
        return QVariant();
    const Field &f = m_fields[size_t(field)];
    const char *p = fixedPart(row, field);
    switch (f.kind) {
    case Int32:
        return load<qint32>(p);
    case Int64:
        return load<qint64>(p);
    case Double:
        return load<double>(p);
    case DateTime:
        return QDateTime(QDate::fromJulianDay(load<qint32>(p)), QTime::fromMSecsSinceStartOfDay(load<qint32>(p + 4)));
    case Date:
        return QDate::fromJulianDay(load<qint32>(p));
    case Time:
        return QTime::fromMSecsSinceStartOfDay(load<qint32>(p));
    case Bool:
        return bool(*p);
    case Text:
    case Bytes: {
        const char *var = row + m_nullBytes + m_fixedBytes;
        // The bytes lie between the end of the previous variable field and this one's own end.
        // With the ends 2, 2 and 5 the third text runs from 2 to 5. Equal ends give an empty
        // value, not NULL, as NULL was settled by the null bit above.
        const quint32 begin = f.prevVar < 0 ? 0 : load<quint32>(row + m_nullBytes + f.prevVar);
        const quint32 end = load<quint32>(p);
        if (f.kind == Text)
            return QString::fromUtf8(var + begin, qsizetype(end - begin));
        return QByteArray(var + begin, qsizetype(end - begin));
    }
    case None:
        break;
    }
    return QVariant();
}

// Gives one entry per field even for a null row, whose entries are then all invalid QVariants.
QVector<QVariant> FbRowStore::values(Row row) const
{
    QVector<QVariant> out(int(m_fields.size()));
    for (int i = 0; i < out.size(); ++i)
        out[i] = value(row, i);
    return out;
}
