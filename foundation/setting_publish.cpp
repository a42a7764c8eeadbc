/*
 * Saves and restores the history topics as objects of id and name, bounded where the file is read.
 */
#include "foundation/setting_publish.h"

#include <QJsonArray>

namespace setting {

Publish::Publish(QObject* parent) : Base(parent) {}

QJsonObject Publish::serialize() {
    QJsonArray topics;
    for (const Topic& topic : historyTopics) {
        QJsonObject item;
        item.insert(QStringLiteral("id"), topic.id);
        item.insert(QStringLiteral("name"), topic.name);
        topics.append(item);
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("historyTopics"), topics);
    return obj;
}

void Publish::deserialize(const QJsonObject& obj) {
    if (obj.isEmpty()) {
        return;
    }
    const QJsonArray topics = obj.value(QStringLiteral("historyTopics")).toArray();
    for (int i = 0; i < topics.size(); ++i) {
        // The bound counts topics already held, so a second read adds fewer; every element left is
        // logged as dropped.
        if (historyTopics.size() >= kMaxHistoryTopics) {
            logDropped("the publish topics", topics.size() - i, kMaxHistoryTopics);
            break;
        }
        // A non-object element becomes a topic with id 0 and an empty name rather than being
        // skipped.
        const QJsonObject item = topics.at(i).toObject();
        Topic topic;
        topic.id = item.value(QStringLiteral("id")).toInt(0);
        topic.name = item.value(QStringLiteral("name")).toString();
        historyTopics.append(topic);
    }
}

}  // namespace setting
