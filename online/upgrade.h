#pragma once

#include <QObject>
#include <QString>

// Self-update: version check, download of the new installer, and its start.
class Upgrade : public QObject {
    Q_OBJECT
public:
    explicit Upgrade(QObject* parent = nullptr);

    static Upgrade* instance();

    bool inProgress() const { return inProgress_; }

private:
    QString version_;
    QString downloadUrl_;
    QString downloadPath_;
    bool inProgress_ = false;
};
