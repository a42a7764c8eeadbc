#pragma once

#include <QJsonObject>
#include <QRunnable>
#include <QString>

// Uploads the pending crash dumps of dumpDir() on Qt's global pool: each
// "*.dmp" goes to the object store under "pc/dmps/yyyy/MM/dd/<traceMd5>.dmp"
// and is announced by setting::RunTime::dmpUploaded(local, key, traceMd5);
// the main window reports it with the system report and, once the service
// accepted the report, renames it to "*.dmp.d". A pass that finds a pending
// dump deletes the "*.d" files of earlier passes.
class CrashMgr : public QRunnable {
public:
    CrashMgr();
    ~CrashMgr() override;

    // One pass when a dump is pending: asks the service for store
    // credentials and starts the upload on the pool. No dump, no request.
    static void uploadDmpsInThread();

    void run() override;

    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;
};

// The credentials reply of an upload pass; starts the pool task when all
// three credentials are there.
void onDumpUploadCredentials(bool ok, const QJsonObject& reply);
// Gives the dump at `path` the name path + ".d" (false when that fails).
bool markDumpUploaded(const QString& path);
// md5Hex(device id + the dump's file name).
QString dumpTraceMd5(const QString& fileName);

// The machine description sent with each dump: an indented JSON object of
// the texts "zov", "engine", "sys", "cpu", "mem", "screen", "scale", "disk"
// (Qt's writer puts the keys in its own sorted order).
QString buildSystemReport();
// The engine build time "yyyy-MM-dd hh:mm:ss" from its compiled-in text.
QString engineBuildTimeText();
