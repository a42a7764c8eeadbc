#pragma once

#include <QHash>
#include <QString>

// The record the cover export fills and hands to the publish dialog.
struct PublishParams {
    QString coverPath;
    QString dataPath;
    QString title;
    QHash<QString, QString> extra;
    QString description;
    QString tags;
    int kind = 0;
};
