#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// Small reads of the local database the user frame's families share (on the data module's select query).
namespace FrameQueries {

// The first column of the first row as a number; 0 without a row or after a failure.
qint64 count(const QString &sql);
// "key=caption" lines of a two-column select, in its order (set choices of the filters).
QStringList keyLines(const QString &sql);
// The rows of a select with its parameters bound, each by its upper-case column names; none after a failure.
QList<QVariantMap> rows(const QString &sql, const QVariantMap &params = {});

} // namespace FrameQueries
