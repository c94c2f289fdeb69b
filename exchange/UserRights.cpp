/*
 * Handles who may run which operation: the queries that list groups and users with their rights,
 * the granting and withdrawing of a right, and the export of the tables involved as an SQL script.
 * A row of OPER_RIGHT ties an operation to a holder, named by GROUP_ID or USER_ID, and setRight()
 * serves both by taking the column name. The export passes each value through sqlText() or
 * sqlBare() on its way into the script. Password digests are made by passCode() and registered as
 * a secret column when the program loads.
 */
#include "exchange/UserRights.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/os/TextCodec.h"
#include "shell/Md5Hex.h"
#include "shell/SqlScriptExport.h"
#include "shell/TDMMain.h"

#include <QStringList>

namespace {
// The users' password digests are the credentials the client logs in with: never in the SQL log.
[[maybe_unused]] const bool secretDigest = FbDatabase::addSecretColumn(QStringLiteral("PASS_CODE"));
} // namespace

namespace UserRights {

QString operGroupSql()
{
    // MIN keeps the subquery to one value even if a right is stored twice. A group without the
    // right still appears, with a null RIGHT_ID and GROUP_SET 0.
    return QStringLiteral("SELECT (SELECT MIN(R.ID) FROM OPER_RIGHT R WHERE R.OPER_ID = :ID AND R.GROUP_ID = G.ID) "
                          "AS RIGHT_ID, G.ID AS GROUP_ID, G.NAME, CASE WHEN EXISTS (SELECT 1 FROM OPER_RIGHT R "
                          "WHERE R.OPER_ID = :ID AND R.GROUP_ID = G.ID) THEN 1 ELSE 0 END AS GROUP_SET, G.POS "
                          "FROM USER_GROUP G ORDER BY G.POS, G.ID");
}

QString operUserSql()
{
    // Users whose main group already holds the right are left out, as a right of their own would
    // add nothing. ADD_GROUP_ID plays no part here.
    return QStringLiteral(
        "SELECT (SELECT MIN(R.ID) FROM OPER_RIGHT R WHERE R.OPER_ID = :ID AND R.USER_ID = U.ID) "
        "AS RIGHT_ID, U.GROUP_ID, G.NAME AS GROUP_NAME, U.ID AS USER_ID, U.NAME, "
        "CASE WHEN EXISTS (SELECT 1 FROM OPER_RIGHT R WHERE R.OPER_ID = :ID AND R.USER_ID = U.ID) "
        "THEN 1 ELSE 0 END AS USER_SET "
        "FROM USER_SHOP U JOIN USER_GROUP G ON G.ID = U.GROUP_ID "
        "WHERE NOT EXISTS (SELECT 1 FROM OPER_RIGHT R WHERE R.OPER_ID = :ID AND R.GROUP_ID = U.GROUP_ID) "
        "ORDER BY U.NAME, U.ID");
}

namespace {

bool setRight(TDMMain *dm, const QString &column, qint64 operId, qint64 holder, bool allow)
{
    FbQuery *q = dm->QAutoCommit;
    if (!allow) {
        // Deletes every matching row, so duplicates go too, and withdrawing a right that is not
        // held is no error. The column name is pasted into the text because a parameter can stand
        // only for a value.
        q->setSql(QStringLiteral("DELETE FROM OPER_RIGHT WHERE OPER_ID = :OPER_ID AND %1 = :HOLDER").arg(column));
    } else {
        const QString held = dm->SingleValue(
            QStringLiteral("SELECT COUNT(*) FROM OPER_RIGHT WHERE OPER_ID = :OPER_ID AND %1 = :HOLDER").arg(column),
            {{QStringLiteral("OPER_ID"), operId}, {QStringLiteral("HOLDER"), holder}});
        // Granting a right already held succeeds without a second row.
        if (held.toInt() > 0)
            return true;
        // The id is drawn before the insert is set up, and a negative one counts as failure.
        const qint64 id = dm->GenId(QStringLiteral("GEN_OPER_RIGHT_ID"));
        if (id < 0)
            return false;
        q->setSql(
            QStringLiteral("INSERT INTO OPER_RIGHT (ID, OPER_ID, %1) VALUES (:ID, :OPER_ID, :HOLDER)").arg(column));
        q->setParam(QStringLiteral("ID"), id);
    }
    q->setParam(QStringLiteral("OPER_ID"), operId);
    q->setParam(QStringLiteral("HOLDER"), holder);
    const bool done = q->exec();
    q->close();
    return done;
}

int count(TDMMain *dm, const QString &sql, qint64 id)
{
    return dm->SingleValue(sql, {{QStringLiteral("ID"), id}}).toInt();
}

} // namespace

bool setGroupRight(TDMMain *dm, qint64 operId, qint64 groupId, bool allow)
{
    return setRight(dm, QStringLiteral("GROUP_ID"), operId, groupId, allow);
}

bool setUserRight(TDMMain *dm, qint64 operId, qint64 userId, bool allow)
{
    return setRight(dm, QStringLiteral("USER_ID"), operId, userId, allow);
}

GroupHolds groupHolds(TDMMain *dm, qint64 groupId)
{
    GroupHolds h;
    // A user whose main and additional group are both this one is a single row and counts once.
    h.users =
        count(dm, QStringLiteral("SELECT COUNT(*) FROM USER_SHOP WHERE GROUP_ID = :ID OR ADD_GROUP_ID = :ID"), groupId);
    h.rights = count(dm, QStringLiteral("SELECT COUNT(*) FROM OPER_RIGHT WHERE GROUP_ID = :ID"), groupId);
    return h;
}

bool passCode(const QString &password, const QByteArray &codePage, QString *digest, QString *badChar)
{
    // The digest is taken over the encoded bytes, so a password with non-Latin letters gives
    // another digest under another code page. An unknown code page or a character it cannot hold
    // returns false and leaves the digest untouched.
    const TextCodec codec(codePage.isEmpty() ? QByteArray("windows-1251") : codePage);
    QByteArray bytes;
    if (!codec.isValid() || !codec.encode(password, &bytes, badChar))
        return false;
    *digest = Md5Hex(bytes);
    return true;
}

QString sqlText(const QVariant &value)
{
    QString out;
    // A null value becomes the empty literal '', not NULL; sqlBare() is the one that writes NULL.
    const QString text = value.isNull() ? QString() : value.toString();
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    // Quotes are doubled and backslashes and control characters escaped, so the value stays inside
    // its literal: it's becomes 'it''s', and a line feed becomes a backslash and the letter n.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\'':
            out += QLatin1String("''");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\0':
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x1a:
            out += QLatin1String("\\Z");
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString sqlBare(const QVariant &value)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // Null is tested apart from the conversion. The text 12 gives 12, while an empty or
    // non-numeric text gives NULL.
    return value.isNull() || !ok ? QStringLiteral("NULL") : QString::number(n);
}

bool exportSql(FbQuery &select, FbDatabase *database, QString *text)
{
    // Each entry pairs a query with the script's table name, the columns to write and the
    // generator that belongs to the table. A column added to the database reaches the script only
    // once it is listed here.
    const QList<SqlExportTable> tables = {
        {QStringLiteral("SELECT * FROM operation ORDER BY absindex"), QStringLiteral("operation"),
         {"ID", "NAME", "TINDEX", "TLEVEL", "ABSINDEX", "FOLDER", "COMMAND"}, QStringLiteral("GEN_OPERATION_ID")},
        {QStringLiteral("SELECT * FROM oper_table ORDER BY id"), QStringLiteral("oper_table"),
         {"ID", "OPER_ID", "SERVER_TABLE", "LOCAL_TABLE", "FIELDS_LIST", "POS"}, QStringLiteral("GEN_OPER_TABLE_ID")},
        {QStringLiteral("SELECT * FROM user_shop ORDER BY id"), QStringLiteral("user_shop"),
         {"ID", "GROUP_ID", "LOGIN", "PASS_CODE", "NAME"}, QStringLiteral("GEN_USER_SHOP_ID")},
        {QStringLiteral("SELECT * FROM user_group ORDER BY pos"), QStringLiteral("user_group"), {"ID", "NAME", "POS"},
         QStringLiteral("GEN_USER_GROUP_ID")},
        {QStringLiteral("SELECT * FROM oper_right ORDER BY id"), QStringLiteral("oper_right"),
         {"ID", "OPER_ID", "USER_ID", "GROUP_ID"}, QStringLiteral("GEN_OPER_RIGHT_ID")},
    };
    // The holders of a right are bare numbers: an empty text would be no id at all.
    const auto literal = [](const QString &table, const QString &column, const QVariant &value) {
        // The names are compared with exact case. GROUP_ID of user_shop is still written as quoted
        // text, since only oper_right leaves one of its two holders null.
        const bool holder = column == QLatin1String("USER_ID") || column == QLatin1String("GROUP_ID");
        return table == QLatin1String("oper_right") && holder ? sqlBare(value) : sqlText(value);
    };
    QStringList lines;
    // The output text is assigned only after the whole export succeeds, so a failure leaves the
    // caller's string as it was.
    if (!SqlExportLines(select, database, tables, literal, &lines))
        return false;
    *text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return true;
}

} // namespace UserRights
