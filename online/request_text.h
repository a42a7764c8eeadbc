#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

// Text forms of the service's requests: the form encoding of item lists, the
// service addresses that follow from the one base address, and the URLs the
// request layer may write to the log.
namespace request_text {

// Appends one item holding exactly `key` and `value`. QUrlQuery reads a
// "%XX" in what it is given as an escape (so "e%2B" would travel as "e+");
// this adds '%' as itself.
void addItem(QUrlQuery& items, const QString& key, const QString& value);

// key=value&key=value in item order, every byte outside the unreserved set
// percent-encoded from UTF-8. '+' travels as %2B, so a form decoder cannot
// read it as a space; '&', '=' and '%' inside values cannot split items.
QByteArray formEncode(const QUrlQuery& items);

// The service's base address as given by the setting or the environment,
// cleaned: surrounding blanks and trailing slashes removed. Empty when the
// text is empty or not an absolute http or https address with a host (and
// no user name or password): then the program stays offline.
QString normalizedBase(const QString& text);
// base + "/index.php".
QString apiBaseOf(const QString& base);
// scheme://host:port of the base, port 8888 when the base names none.
QString roomBaseOf(const QString& base);

// Whether a URL may be fetched: http or https only.
bool isWebScheme(const QUrl& url);

// The URL as it may be logged: no user info, and the value of every query
// item that carries a secret (token, password, code, credentials) replaced.
QString loggableUrl(const QUrl& url);
// Whether a form or query key names a secret.
bool isSecretKey(const QString& key);

}  // namespace request_text
