#include "exchange/UserRights.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/os/TextCodec.h"
#include "shell/Md5Hex.h"
#include "shell/TDMMain.h"

#include <QStringList>

namespace {
// The users' password digests are the credentials the client logs in with: never in the SQL log.
[[maybe_unused]] const bool secretDigest = FbDatabase::addSecretColumn(QStringLiteral("PASS_CODE"));
} // namespace

namespace UserRights {

QString operGroupSql()
{
    return QStringLiteral("SELECT (SELECT MIN(R.ID) FROM OPER_RIGHT R WHERE R.OPER_ID = :ID AND R.GROUP_ID = G.ID) "
                          "AS RIGHT_ID, G.ID AS GROUP_ID, G.NAME, CASE WHEN EXISTS (SELECT 1 FROM OPER_RIGHT R "
                          "WHERE R.OPER_ID = :ID AND R.GROUP_ID = G.ID) THEN 1 ELSE 0 END AS GROUP_SET, G.POS "
                          "FROM USER_GROUP G ORDER BY G.POS, G.ID");
}

QString operUserSql()
{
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
        q->setSql(QStringLiteral("DELETE FROM OPER_RIGHT WHERE OPER_ID = :OPER_ID AND %1 = :HOLDER").arg(column));
    } else {
        const QString held = dm->SingleValue(
            QStringLiteral("SELECT COUNT(*) FROM OPER_RIGHT WHERE OPER_ID = :OPER_ID AND %1 = :HOLDER").arg(column),
            {{QStringLiteral("OPER_ID"), operId}, {QStringLiteral("HOLDER"), holder}});
        if (held.toInt() > 0)
            return true;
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
    h.users =
        count(dm, QStringLiteral("SELECT COUNT(*) FROM USER_SHOP WHERE GROUP_ID = :ID OR ADD_GROUP_ID = :ID"), groupId);
    h.rights = count(dm, QStringLiteral("SELECT COUNT(*) FROM OPER_RIGHT WHERE GROUP_ID = :ID"), groupId);
    return h;
}

bool passCode(const QString &password, const QByteArray &codePage, QString *digest, QString *badChar)
{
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
    const QString text = value.isNull() ? QString() : value.toString();
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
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
    return value.isNull() || !ok ? QStringLiteral("NULL") : QString::number(n);
}

bool exportSql(FbQuery &select, FbDatabase *database, QString *text)
{
    struct Table
    {
        const char *select;
        const char *insert;
        QStringList columns;
        const char *generator;
        const char *name;
        QStringList bare;
    };
    const Table tables[] = {
        {"SELECT * FROM operation ORDER BY absindex",
         "INSERT INTO {DBNICK}_operation (id, name, tindex, tlevel, absindex, folder, command) VALUES (",
         {"ID", "NAME", "TINDEX", "TLEVEL", "ABSINDEX", "FOLDER", "COMMAND"},
         "GEN_OPERATION_ID",
         "operation",
         {}},
        {"SELECT * FROM oper_table ORDER BY id",
         "INSERT INTO {DBNICK}_oper_table (id, oper_id, server_table, local_table, fields_list, pos) VALUES (",
         {"ID", "OPER_ID", "SERVER_TABLE", "LOCAL_TABLE", "FIELDS_LIST", "POS"},
         "GEN_OPER_TABLE_ID",
         "oper_table",
         {}},
        {"SELECT * FROM user_shop ORDER BY id",
         "INSERT INTO {DBNICK}_user_shop (id, group_id, login, pass_code, name) VALUES (",
         {"ID", "GROUP_ID", "LOGIN", "PASS_CODE", "NAME"},
         "GEN_USER_SHOP_ID",
         "user_shop",
         {}},
        {"SELECT * FROM user_group ORDER BY pos",
         "INSERT INTO {DBNICK}_user_group (id, name, pos) VALUES (",
         {"ID", "NAME", "POS"},
         "GEN_USER_GROUP_ID",
         "user_group",
         {}},
        {"SELECT * FROM oper_right ORDER BY id",
         "INSERT INTO {DBNICK}_oper_right (id, oper_id, user_id, group_id) VALUES (",
         {"ID", "OPER_ID", "USER_ID", "GROUP_ID"},
         "GEN_OPER_RIGHT_ID",
         "oper_right",
         {"USER_ID", "GROUP_ID"}},
    };
    QStringList lines;
    for (const Table &t : tables) {
        if (!lines.isEmpty())
            lines << QString();
        select.setSql(QString::fromLatin1(t.select));
        if (!select.exec())
            return false;
        for (; !select.eof(); select.next()) {
            QStringList values;
            for (const QString &column : t.columns)
                values << (t.bare.contains(column) ? sqlBare(select.value(column)) : sqlText(select.value(column)));
            lines << QString::fromLatin1(t.insert) + values.join(QStringLiteral(", ")) + QStringLiteral(");");
        }
        select.close();
        const qint64 value = database->genId(QString::fromLatin1(t.generator), 0);
        if (value < 0)
            return false;
        lines << QStringLiteral("UPDATE {DBNICK}_generator SET gen_value = %1 WHERE table_name = '%2';")
                     .arg(value)
                     .arg(QString::fromLatin1(t.name));
    }
    *text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return true;
}

} // namespace UserRights
