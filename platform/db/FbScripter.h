#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class FbDatabase;
class FbTransaction;

// Runs a script of statements split at a separator (";" unless told otherwise), never inside quotes or
// comments. "SET TERM x ;" changes the separator so triggers and procedures can be created. Each statement
// that changes the schema is committed at once, so later statements see it.
class FbScripter : public QObject
{
    Q_OBJECT
public:
    explicit FbScripter(FbDatabase *database, QObject *parent = nullptr);

    void setTransaction(FbTransaction *t) { m_transaction = t; }
    void setScript(const QString &script) { m_script = script; }
    void setTerminator(const QString &terminator) { m_terminator = terminator; }
    bool loadFromFile(const QString &fileName);

    // The statements of the script, without "SET TERM" lines and empty statements.
    static QStringList split(const QString &script, const QString &terminator = QStringLiteral(";"));

    // Runs every statement; stops at the first failure (which has gone to the error event).
    bool run();
    int failedStatement() const { return m_failed; }
    int statementsRun() const { return m_done; }

    std::function<void(int done, int total)> progress;

private:
    FbDatabase *m_database;
    FbTransaction *m_transaction = nullptr;
    QString m_script;
    QString m_terminator = QStringLiteral(";");
    int m_failed = -1;
    int m_done = 0;
};
