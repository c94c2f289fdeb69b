#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class FbDatabase;
class FbQuery;
class TDMMain;

// The rights window's work without widgets: the lists of who may run an operation, giving and taking a
// right, what keeps a group from being deleted, the password digest of a user, and the set as SQL text for
// the server's database.
namespace UserRights {

// The administrators' group and the first user, who is always in it.
constexpr qint64 AdminGroup = 1;
constexpr qint64 AdminUser = 1;

// Every group with its right on the operation :ID (RIGHT_ID, GROUP_ID, NAME, GROUP_SET 1 or 0), by POS.
QString operGroupSql();
// Every user with his main group and his own right on the operation :ID (RIGHT_ID, GROUP_ID, GROUP_NAME,
// USER_ID, NAME, USER_SET), by name; users whose main group holds the right are left out.
QString operUserSql();

// Gives the right on the operation to the group (or the user), or takes it away, committed at once.
bool setGroupRight(TDMMain *dm, qint64 operId, qint64 groupId, bool allow);
bool setUserRight(TDMMain *dm, qint64 operId, qint64 userId, bool allow);

// What still points at a group: users of it (as main or additional group) and its rights.
struct GroupHolds
{
    int users = 0;
    int rights = 0;
    bool empty() const { return users == 0 && rights == 0; }
};
GroupHolds groupHolds(TDMMain *dm, qint64 groupId);

// The digest the server compares a login with: the MD5 of the password in the wire code page. False, with
// the character, when the code page cannot hold the password.
bool passCode(const QString &password, const QByteArray &codePage, QString *digest, QString *badChar = nullptr);

// A value as a literal of the server's SQL: between single quotes, NULL as the empty text, with quotes
// doubled and backslashes and control characters escaped, so nothing in it can end the literal.
QString sqlText(const QVariant &value);
// An id written bare: the number, or NULL.
QString sqlBare(const QVariant &value);

// The whole set as INSERT statements for the server's tables (prefix "{DBNICK}"), table after table, each
// table's statements followed by the update of its generator, a blank line between tables, every line
// ended by CR LF. The rows are read with the query given (the shared select query); false when a read
// fails (the error went to the database's error event).
bool exportSql(FbQuery &select, FbDatabase *database, QString *text);

} // namespace UserRights
