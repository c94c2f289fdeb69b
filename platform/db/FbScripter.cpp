/*
 * Cuts an SQL script into statements and runs them in order on one transaction, the one set or
 * else the database's default update transaction. run() gets the list from split(), passes over a
 * few session settings, and commits at each COMMIT, after each schema change and at the end. The
 * first failure stops the run; what was committed before it stays in the database.
 */
#include "platform/db/FbScripter.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"

#include <QFile>
#include <QRegularExpression>

FbScripter::FbScripter(FbDatabase *database, QObject *parent) : QObject(parent), m_database(database)
{
}

// The file is read as UTF-8. When it cannot be opened, the script set before is left as it was.
bool FbScripter::loadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    m_script = QString::fromUtf8(f.readAll());
    return true;
}

// Walks the text once and collects characters until the separator comes up. Quoted parts are
// copied in one piece and comments are skipped, so a separator inside them is not seen. After "SET
// TERM ^ ;" a procedure body full of semicolons stays one statement up to the "^".
QStringList FbScripter::split(const QString &script, const QString &terminator)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString term = terminator;
    QString current;
    const int n = int(script.size());
    int i = 0;
    // Ends the current statement. A SET TERM is swallowed and changes the separator for the text
    // that follows; it has already lost its own separator here, so only the new one is left to
    // capture.
    auto finish = [&]() {
        const QString stmt = current.trimmed();
        current.clear();
        if (stmt.isEmpty())
            return;
        const auto m = setTerm.match(stmt);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << stmt;
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int j = fbEndOfLiteral(script, i);
            current += QStringView(script).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            int j = int(script.indexOf(QLatin1Char('\n'), i));
            // Stops at the line break, not after it, so the words on both sides stay apart. A
            // block comment leaves a space for the same reason.
            i = j < 0 ? n : j; // comments are left out of the statements
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int j = int(script.indexOf(QStringLiteral("*/"), i + 2));
            i = j < 0 ? n : j + 2;
            current += QLatin1Char(' ');
        } else if (QStringView(script).mid(i).startsWith(term)) {
            finish();
            i += int(term.size());
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement needs no separator after it.
    finish();
    return out;
}

bool FbScripter::run()
{
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|ALTER|RECREATE|DROP|DECLARE|GRANT|REVOKE|COMMENT|SET\\s+GENERATOR)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^\\s*COMMIT(\\s+WORK)?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ignored(QStringLiteral("^\\s*SET\\s+(AUTODDL|SQL\\s+DIALECT|NAMES)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    m_failed = -1;
    m_done = 0;
    FbTransaction *tr = m_transaction ? m_transaction : m_database->defaultUpdateTransaction();
    if (!tr)
        return false;
    const QStringList statements = split(m_script, m_terminator);
    for (int k = 0; k < statements.size(); ++k) {
        const QString &sql = statements[k];
        if (ignored.match(sql).hasMatch()) {
            ++m_done;
            continue;
        }
        if (commit.match(sql).hasMatch()) {
            if (!tr->commit()) {
                m_failed = k;
                return false;
            }
            ++m_done;
            continue;
        }
        // Needed before every statement, since a commit may have ended the transaction just
        // before.
        if (!tr->ensureStarted()) {
            m_failed = k;
            return false;
        }
        FbStatement s(m_database);
        if (!s.prepare(tr, sql) || !s.execute(tr)) {
            FbErrorEvent ev = FbErrorEvent::forObject(this, s.lastError());
            ev.senderIsQuery = true;
            ev.sql = sql;
            m_database->reportError(ev);
            tr->rollback();
            m_failed = k;
            return false;
        }
        // Lets go of the prepared statement before the commit that may follow.
        s.release();
        // A schema change fails at its commit when it fails late; the transaction reports that itself.
        if (ddl.match(sql).hasMatch() && !tr->commit()) {
            tr->rollback();
            m_failed = k;
            return false;
        }
        ++m_done;
        if (progress)
            progress(m_done, int(statements.size()));
    }
    // Nothing is left to commit when the script ended with a COMMIT or a schema change.
    return !tr->isActive() || tr->commit();
}
