#include "AnswerClassifier.h"

namespace {

enum Match { Whole, Prefix };

struct Rule
{
    const char *keyword;
    Match match;
    const char *messageKey;
    int textFrom; // 0-based start of the answer output; -1 keeps the whole answer
};

// The order matters only for readability: no keyword is a prefix of another.
const Rule rules[] = {
    {"WRONG_PASSWORD", Whole, "WrongPassword", -1},
    {"ACCESS_DENIED", Whole, "AccessDenied", -1},
    {"TABLES_RESET", Whole, "TablesReset", -1},
    {"SHOP_IS_LOCK", Whole, "ShopIsLock", -1},
    {"IP_BLOCKED", Whole, "IPBlocked", -1},
    {"SECURITY_LIMIT", Whole, "SecurityLimit", -1},
    // A row upload into a set that another user holds; the holder's name follows in UTF-8.
    {"TABLES_BUSY", Prefix, "TablesBusyFull", 11},
    {"BACKUP_TIME", Prefix, "BackupTime", 12},
    {"BACKUP_SOON", Prefix, "BackupSoon", 12},
    {"SQL_ERROR", Prefix, "SqlError", 10},
    {"PHP_ERROR", Prefix, "PHPError", 10},
    {"QUERY_EXECUTE", Whole, "", -1},
    {"RETURN_VALUE", Prefix, "", 13},
};

} // namespace

AnswerClass AnswerClassifier::locate(const QByteArray &answer)
{
    AnswerClass c;
    c.messageKey = answer.isEmpty() ? QStringLiteral("NoAnswer") : QStringLiteral("UnknowAnswer");
    for (const Rule &r : rules) {
        const bool hit = r.match == Whole ? answer == r.keyword : answer.startsWith(r.keyword);
        if (!hit)
            continue;
        c.messageKey = QString::fromLatin1(r.messageKey);
        if (r.textFrom >= 0)
            c.payloadFrom = qMin<qsizetype>(r.textFrom, answer.size());
        return c;
    }
    if (answer.startsWith("ZIP_FILE")) {
        c.messageKey.clear();
        c.kind = AnswerClass::ZipFile;
        c.payloadFrom = 8;
    } else if (answer.startsWith("ZIP_RESULT")) {
        c.messageKey.clear();
        c.kind = AnswerClass::ZipResult;
        c.resultName = answer.mid(10, 32);
        c.payloadFrom = qMin<qsizetype>(42, answer.size());
    }
    return c;
}

AnswerClass AnswerClassifier::classify(const QByteArray &answer)
{
    AnswerClass c = locate(answer);
    c.payload = c.payloadFrom == 0 ? answer : answer.mid(c.payloadFrom);
    return c;
}
