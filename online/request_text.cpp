/*
 * Turns request data into text: adding query items without QUrlQuery reinterpreting '%', strict
 * form encoding, deriving the API and room addresses from one validated base address, and masking
 * secrets in URLs before logging. loggableUrl builds on addItem and isSecretKey, and
 * normalizedBase on isWebScheme.
 */
#include "online/request_text.h"

namespace request_text {

// '%' written as %25 decodes back to a literal '%', so a value like "50%" is stored as exactly
// "50%".
void addItem(QUrlQuery& items, const QString& key, const QString& value) {
    QString k = key;
    QString v = value;
    items.addQueryItem(k.replace(QLatin1Char('%'), QLatin1String("%25")),
                       v.replace(QLatin1Char('%'), QLatin1String("%25")));
}

QByteArray formEncode(const QUrlQuery& items) {
    QByteArray out;
    // FullyDecoded yields the raw strings, which toPercentEncoding then encodes itself.
    const auto list = items.queryItems(QUrl::FullyDecoded);
    for (const auto& item : list) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += QUrl::toPercentEncoding(item.first);
        out += '=';
        out += QUrl::toPercentEncoding(item.second);
    }
    return out;
}

QString normalizedBase(const QString& text) {
    QString base = text.trimmed();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (base.isEmpty()) {
        return QString();
    }
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment()) {
        return QString();
    }
    return base;
}

QString apiBaseOf(const QString& base) {
    return base.isEmpty() ? QString() : base + QStringLiteral("/index.php");
}

QString roomBaseOf(const QString& base) {
    if (base.isEmpty()) {
        return QString();
    }
    const QUrl url(base);
    QUrl room;
    room.setScheme(url.scheme());
    room.setHost(url.host());
    room.setPort(url.port(8888));
    return room.toString(QUrl::FullyEncoded);
}

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Most words match as substrings ("accessToken", "userpwd"), but code and accesskeyid only as the
// whole key, so "zipcode" is not masked.
bool isSecretKey(const QString& key) {
    const QString k = key.toLower();
    return k.contains(QLatin1String("token")) || k.contains(QLatin1String("password")) ||
           k.contains(QLatin1String("pwd")) || k.contains(QLatin1String("secret")) ||
           k.contains(QLatin1String("signature")) || k == QLatin1String("code") ||
           k == QLatin1String("accesskeyid");
}

QString loggableUrl(const QUrl& url) {
    QUrl out = url;
    out.setUserInfo(QString());
    if (url.hasQuery()) {
        const QUrlQuery query(url);
        QUrlQuery cleaned;
        // Rebuilt through addItem so values holding '%' survive; "?token=abc&page=2" logs as
        // "?token=***&page=2".
        for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
            addItem(cleaned, item.first,
                    isSecretKey(item.first) ? QStringLiteral("***") : item.second);
        }
        out.setQuery(cleaned);
    }
    return out.toString(QUrl::FullyEncoded);
}

}  // namespace request_text
