#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QObject;

// Error kinds of the database layer, numbered as the error report names them.
enum FbErrorKind {
    keNoError = 0,
    keException = 1,
    keForeignKey = 2,
    keLostConnect = 3,
    keSecurity = 4,
    keCheck = 5,
    keUniqueViolation = 6,
    keOther = 7,
};

QString fbErrorKindName(int kind);

struct FbError
{
    int sqlCode = 0;
    long ibErrorCode = 0; // the first Firebird error code of the status vector
    QString message;      // the whole error text
    QString ibMessage;    // the Firebird messages, one per line
    QString sqlMessage;   // the text of the SQL code
    FbErrorKind kind = keNoError;
    QString constraintName;  // found in the message, may be empty
    int exceptionNumber = 0; // the number of a raised database exception

    bool isError() const { return kind != keNoError; }
    // Builds the error from a Firebird status vector.
    static FbError fromStatus(const long *status);
};

// Everything the error event learns about a failed statement.
struct FbErrorEvent
{
    FbError error;
    QString senderClassName;
    QString senderName;
    bool senderIsQuery = false; // a statement with SQL text and parameters
    bool ownerKnown = false;
    QString ownerName;
    bool senderIsStoredProc = false;
    QString storedProcName;
    QString sql;
    QList<QPair<QString, QVariant>> params;

    static FbErrorEvent forObject(const QObject *sender, const FbError &error);
};
