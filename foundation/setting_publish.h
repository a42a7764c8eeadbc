#pragma once

#include <QList>
#include <QString>

#include "foundation/setting_base.h"

namespace setting {

// A topic recently used when publishing. Only id and name are saved.
struct Topic {
    int id = 0;
    QString cover;  // address of the topic's cover picture
    QString name;
    QString followText;  // the follower count as the service words it
};

// Publish dialog history: recently used topics.
class Publish : public Base {
    Q_OBJECT
public:
    explicit Publish(QObject* parent = nullptr);

    // Topics the publish dialog keeps.
    static constexpr int kMaxHistoryTopics = 5;

    QJsonObject serialize() override;
    // Only from a non-empty object; topics are appended to those held, up to
    // kMaxHistoryTopics in all.
    void deserialize(const QJsonObject& obj) override;

    QList<Topic> historyTopics;

Q_SIGNALS:
    // Emitted by the publish dialog after it changed the topic history.
    void changed();
};

}  // namespace setting
