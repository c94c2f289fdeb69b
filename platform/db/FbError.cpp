/*
 * Turns the status vector that the Firebird client fills on a failed call into an FbError that
 * callers can branch on and show. fromStatus() does the conversion: one walk over the vector
 * collects the codes and the exception number, the first code that is recognised decides the kind,
 * and the client library supplies the texts. forObject() then wraps such an error together with
 * the identity of the object that failed, and leaves the statement details to its caller.
 */
#include "platform/db/FbError.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include <ibase.h>

QString fbErrorKindName(int kind)
{
    switch (kind) {
    case keNoError:
        return QStringLiteral("keNoError");
    case keException:
        return QStringLiteral("keException");
    case keForeignKey:
        return QStringLiteral("keForeignKey");
    case keLostConnect:
        return QStringLiteral("keLostConnect");
    case keSecurity:
        return QStringLiteral("keSecurity");
    case keCheck:
        return QStringLiteral("keCheck");
    case keUniqueViolation:
        return QStringLiteral("keUniqueViolation");
    case keOther:
        return QStringLiteral("keOther");
    default:
        return QStringLiteral("Undefined");
    }
}

namespace {

// Walks the status vector and returns the error codes in their order, with the exception number when present.
QList<long> statusCodes(const long *status, int *exceptionNumber)
{
    QList<long> codes;
    const ISC_STATUS *p = reinterpret_cast<const ISC_STATUS *>(status);
    bool afterExcept = false;
    while (*p != isc_arg_end) {
        const ISC_STATUS type = *p++;
        const ISC_STATUS value = *p++;
        if (type == isc_arg_gds) {
            codes << long(value);
            afterExcept = value == isc_except;
        } else if (type == isc_arg_number && afterExcept) {
            *exceptionNumber = int(value);
            afterExcept = false;
        } else if (type == isc_arg_cstring) {
            // The value just read was the length; skipping the address keeps the walk aligned on
            // pairs.
            p++; // a counted string takes one more slot
        }
    }
    return codes;
}

// The order of the vector decides, not the order of the cases: unknown codes are passed over until
// one matches. An empty list gives keOther.
FbErrorKind kindOf(const QList<long> &codes)
{
    for (long c : codes) {
        switch (c) {
        case isc_unique_key_violation:
        case isc_no_dup:
            return keUniqueViolation;
        case isc_foreign_key:
            return keForeignKey;
        case isc_check_constraint:
            return keCheck;
        case isc_except:
        case isc_except2:
            return keException;
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_shutdown:
        case isc_att_shutdown:
        case isc_conn_lost:
            return keLostConnect;
        case isc_no_priv:
        case isc_login:
            return keSecurity;
        default:
            break;
        }
    }
    return keOther;
}

} // namespace

// Call this only after a failure: kindOf() has no path to keNoError, so isError() is true for the
// result whatever the vector holds.
FbError FbError::fromStatus(const long *status)
{
    FbError e;
    const ISC_STATUS *sv = reinterpret_cast<const ISC_STATUS *>(status);
    e.sqlCode = int(isc_sqlcode(sv));
    e.ibErrorCode = long(sv[1]);
    const QList<long> codes = statusCodes(status, &e.exceptionNumber);
    e.kind = kindOf(codes);

    QStringList lines;
    char buf[1024];
    // fb_interpret() moves the pointer it is given on to the next message, so it gets a copy and
    // sv stays at the start.
    const ISC_STATUS *pv = sv;
    while (fb_interpret(buf, sizeof buf, &pv) > 0)
        lines << QString::fromUtf8(buf);
    e.ibMessage = lines.join(QStringLiteral("\r\n"));
    isc_sql_interprete(short(e.sqlCode), buf, sizeof buf);
    e.sqlMessage = QString::fromUtf8(buf);
    e.message = e.ibMessage;

    // The name exists only within the message text: constraint "FK_A" yields FK_A. The first match
    // counts.
    static const QRegularExpression constraintRx(QStringLiteral("constraint \"([^\"]+)\""),
                                                 QRegularExpression::CaseInsensitiveOption);
    const auto m = constraintRx.match(e.ibMessage);
    if (m.hasMatch())
        e.constraintName = m.captured(1);
    return e;
}

FbErrorEvent FbErrorEvent::forObject(const QObject *sender, const FbError &error)
{
    FbErrorEvent ev;
    ev.error = error;
    if (sender) {
        ev.senderClassName = QString::fromLatin1(sender->metaObject()->className());
        ev.senderName = sender->objectName();
        if (sender->parent()) {
            // Kept apart from the name, since an owner may have an empty object name.
            ev.ownerKnown = true;
            ev.ownerName = sender->parent()->objectName();
        }
    }
    return ev;
}
