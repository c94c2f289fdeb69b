#pragma once

#include "platform/db/FbStatement.h"

#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

// The rows of a dataset in compact form: each row one run of bytes in large blocks, holding a null bit per
// field, numbers and dates in fixed-size slots and texts as UTF-8, read back as QVariants when asked for. A row
// is written once and not changed; a changed row is written anew (the old bytes stay until clear()).
class FbRowStore
{
public:
    using Row = const char *; // null: every field NULL

    // The fields of the rows to come; clears the store.
    void setFields(const std::vector<FbFieldInfo> &fields);
    void clear();

    // The statement's fetched row, as it stands in its buffers (blobs are read).
    Row appendFetched(FbStatement &statement);
    // Values converted to the fields' types; a value that does not convert is stored as NULL.
    Row append(const QVector<QVariant> &values);

    QVariant value(Row row, int field) const;
    QVector<QVariant> values(Row row) const;
    bool isNull(Row row, int field) const;

    // Bytes held in blocks, for the figures of the benchmarks.
    size_t bytesHeld() const { return m_held; }

private:
    enum Kind : quint8 { None, Int32, Int64, Double, DateTime, Date, Time, Bool, Text, Bytes };
    struct Field
    {
        Kind kind = None;
        int slot = 0;     // offset of its fixed part after the null bits
        int prevVar = -1; // slot of the variable field before it, whose end is its start
    };

    char *allocate(size_t size);
    Row finish(char *row, const std::vector<std::pair<const char *, int>> &texts);
    const char *fixedPart(Row row, int field) const { return row + m_nullBytes + m_fields[size_t(field)].slot; }

    std::vector<Field> m_fields;
    int m_nullBytes = 0;
    int m_fixedBytes = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_firstBlock = 0;
    char *m_free = nullptr;
    size_t m_left = 0;
    size_t m_held = 0;
    // Scratch space of one row while it is written.
    std::vector<char> m_row;
    std::vector<std::pair<const char *, int>> m_texts;
    std::vector<QByteArray> m_converted;
};
