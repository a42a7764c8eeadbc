#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

// The installer file: our program image, padded to at least 1 MiB and a
// multiple of 64 bytes, then a 64-byte marker ("zov\0" sixteen times), then a
// ZIP archive of the install tree whose offsets count from its own first
// byte. A short block (a signature) may follow the archive.

constexpr quint64 kPayloadScanStart = 1024 * 1024;
constexpr int kPayloadMarkerSize = 64;

// The marker, built at run time so that the program image never holds it.
QByteArray payloadMarker();

// The first byte after the marker, looked for only at 1 MiB + k * 64 and
// with at least one byte after it; null when there is none. `remaining` gets
// the bytes from there to the end.
const uchar* FindPayload(const uchar* base, quint64 length, quint64* remaining);

// The file an installer writes beside the tree: the archive's entry names, one
// a line, in archive order. It is itself the archive's last entry, so the
// uninstaller removes exactly what was installed.
extern const char kInstallManifestName[];

// Why an entry name is refused ("" when it is acceptable): absolute, empty,
// with a backslash, a NUL, or a "." or ".." component.
QString refusedEntryName(const QString& name);

struct PayloadEntry {
    QString name;
    bool folder = false;
    bool link = false;
    quint32 unixMode = 0;  // permission bits recorded for the entry, 0 when none
};

// Lists the archive that begins at `data`; false (with `error`) when it does
// not open as a ZIP archive. The bytes are not copied.
bool listPayloadArchive(const uchar* data, quint64 length, QList<PayloadEntry>* entries,
                        QString* error);

// Mirrors CreateDirectoryChain: creates every missing folder along `path`
// ("/" separated) up to its last "/", so "/a/b/" creates /a and /a/b while
// "/a/b" creates only /a. Failures are left to the caller's check.
void CreateDirectoryChain(const QString& path);

// Extracts the payload of an installer file into the install folder, on a
// thread of its own (start()) or on the caller's (extract(), tests). Its
// signals carry the worker's reports; connect them blocking-queued so that
// the worker waits for the window at each one, as the window expects.
class InstallThread : public QThread {
    Q_OBJECT
public:
    InstallThread(const QString& installerPath, const QString& installFolder,
                  QObject* parent = nullptr);

    // The whole extraction; emits the reports below.
    void extract();

    // The entries written, in archive order (for the tests and the log).
    QStringList written() const { return written_; }

Q_SIGNALS:
    // Progress range 0 .. count (not sent for an archive without entries).
    void rangeChanged(int minimum, int maximum);
    // Entries done so far: 0 .. count - 1 before each entry, count at the end.
    void stepped(int value);
    // Everything was written.
    void done();
    // Nothing more is written: `code` is the system error (errno) or -1, and
    // `detail` says what failed.
    void failed(int code, const QString& detail);

protected:
    void run() override { extract(); }

private:
    bool writeEntry(const void* archive, const PayloadEntry& entry, const QString& root, int* code,
                    QString* detail);

    QString installerPath_;
    QString installFolder_;
    QStringList written_;
};
