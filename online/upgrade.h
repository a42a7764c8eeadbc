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

    // The running program's version, read from "v.dat" at start-up; empty
    // and 0 when that record is missing or invalid.
    QString versionName() const { return versionName_; }
    int versionCode() const { return versionCode_; }
    void setVersion(const QString& name, int code) {
        versionName_ = name;
        versionCode_ = code;
    }

private:
    QString version_;
    QString downloadUrl_;
    QString downloadPath_;
    bool inProgress_ = false;
    QString versionName_;
    int versionCode_ = 0;
};
