/*
 * Hands both directions of the stored text to Base64Lines, adding no checks or state of its own.
 */
#include "platform/report/ReportStorage.h"

#include "platform/os/Base64Lines.h"

namespace ReportStorage {

QString encode(const QByteArray &bytes)
{
    return Base64Lines::encode(bytes);
}

bool decode(const QString &text, QByteArray *bytes)
{
    return Base64Lines::decode(text, bytes);
}

} // namespace ReportStorage
