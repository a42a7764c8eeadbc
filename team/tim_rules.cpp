/*
 * Pure helpers for the room chat's messaging. They build the library's path, the relay address,
 * and the configuration and message JSON the library is given. They also pick the signatures out
 * of a dictionary reply and judge a join's result code, without touching the library or any state.
 */
#include "team/tim_rules.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace tim_rules {

QString libraryPath(const QString& programFolder) {
    return QDir(programFolder).absoluteFilePath(QStringLiteral("libimsdk.so"));
}

QString relayUrl(const QString& roomBase) {
    QUrl url(roomBase);
    // An unparsable base, or one without a host, gives the empty string before any scheme is
    // looked at.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (url.scheme() == QLatin1String("http"))
        url.setScheme(QStringLiteral("ws"));
    else if (url.scheme() == QLatin1String("https"))
        url.setScheme(QStringLiteral("wss"));
    else
        return {};
    url.setPath(QStringLiteral("/chat/1"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

QByteArray configJson() {
    const QJsonObject config{{QStringLiteral("set_config_log_level"), 0},
                             {QStringLiteral("set_config_callback_log_level"), 0},
                             {QStringLiteral("set_config_is_log_output_console"), false}};
    return QJsonDocument(config).toJson(QJsonDocument::Indented);
}

QByteArray messageJson(const QString& text) {
    const QJsonObject elem{{QStringLiteral("elem_type"), 0},
                           {QStringLiteral("text_elem_content"), text}};
    const QJsonObject message{{QStringLiteral("message_elem_array"), QJsonArray{elem}}};
    return QJsonDocument(message).toJson(QJsonDocument::Indented);
}

QStringList signatures(const QJsonObject& reply) {
    QStringList out;
    if (!reply.contains(QStringLiteral("data")))
        return out;
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
        const QJsonObject entry = v.toObject();
        if (entry.value(QStringLiteral("key")).toString() == QLatin1String("tim.signature"))
            out.append(entry.value(QStringLiteral("values")).toString());
    }
    return out;
}

bool joinSucceeded(int code) {
    return code == 0 || code == 10013 || code == 10025;
}

}  // namespace tim_rules
