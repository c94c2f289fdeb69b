/*
 * Decides how a browser page is opened and builds the form body for the login post. The two
 * functions share no state: the address check never sees the login, and Fields never sees the
 * address.
 */
#include "shell/PageLogin.h"

#include "platform/os/TextCodec.h"
#include "shell/Md5Hex.h"
#include "shell/TextRoutines.h"

namespace PageLogin {

bool Fields(const QString &login, const QString &password, const QByteArray &codePage, QByteArray *fields)
{
    const TextCodec codec(codePage);
    QByteArray loginBytes;
    QByteArray passwordBytes;
    // The password is hashed as code page bytes, so a non-ASCII one can give a different digest in
    // another code page.
    if (!codec.isValid() || !codec.encode(login, &loginBytes) || !codec.encode(password, &passwordBytes))
        return false;
    *fields = QByteArrayLiteral("login=") + UrlEncode(loginBytes) + QByteArrayLiteral("&pass_code=") +
              UrlEncode(Md5Hex(passwordBytes).toLatin1());
    return true;
}

Opening OpeningFor(const QUrl &page, bool auth, const QUrl &shop)
{
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || page.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return Opening::Refused;
    if (!auth)
        return Opening::Plain;
    // https guards the login on the way only: the host it goes to gets it all the same.
    if (!shop.host().isEmpty() && page.host().compare(shop.host(), Qt::CaseInsensitive) == 0)
        return Opening::Post;
    // A shop address without a host also ends here, since no page then counts as the shop's own.
    return Opening::AskFirst;
}

} // namespace PageLogin
