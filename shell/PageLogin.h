#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The login post of embedded browser pages (outside pages, service pages): a form body with the login of the
// connection settings and the digest of its password, both in the shop's wire code page, as the shop's own
// pages check them against its users. It carries what logs in to the shop, so it goes without asking only to
// the shop's own host (https or not: https hides it on the way, not from the host that receives it).
namespace PageLogin {

inline constexpr char ContentType[] = "application/x-www-form-urlencoded";

// "login=" + the URL-encoded login + "&pass_code=" + the URL-encoded MD5 digest of the password. False, with
// fields left alone, when the code page is unknown or cannot write the login or the password.
bool Fields(const QString &login, const QString &password, const QByteArray &codePage, QByteArray *fields);

enum class Opening {
    Plain,    // navigate to the address
    Post,     // the login post to the address
    AskFirst, // a login post to another host than the shop's: the user says whether the login goes there
    Refused,  // not a web address (http or https with a host)
};
// How a page is opened: auth is the page's AUTH 1; shop is the shop's own address.
Opening OpeningFor(const QUrl &page, bool auth, const QUrl &shop);

} // namespace PageLogin
