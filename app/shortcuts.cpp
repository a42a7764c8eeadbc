#include "app/shortcuts.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QtGlobal>

namespace {

// Lets shortcutsChanged cross queued connections and be recorded by spies.
void registerIdType() {
    static const int id = qRegisterMetaType<ShortcutIds::ShortcutsId>();
    Q_UNUSED(id);
}

}  // namespace

Shortcuts::Shortcuts(QObject* parent) : QObject(parent) {
    registerIdType();
    setDefaults();
}

Shortcuts::Shortcuts(const Shortcuts& other) : QObject(nullptr), ShortcutIds(), map_(other.map_) {
    registerIdType();
}

Shortcuts::~Shortcuts() = default;

Shortcuts* Shortcuts::instance() {
    static Shortcuts* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new Shortcuts(nullptr);
    }
    return s_instance;
}

void Shortcuts::setDefaults() {
    const ShortcutMap& defaults = shortcut_table::defaults();
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        map_.insert(it.key(), it.value());
    }
}

void Shortcuts::restoreDefaults() {
    setDefaults();
    // Copy the ids first: a receiver may change the table.
    const QList<ShortcutsId> ids = map_.keys();
    for (const ShortcutsId id : ids) {
        emit shortcutsChanged(id);
    }
}

ShortcutKeys& Shortcuts::keysOf(ShortcutsId id) {
    return map_[id];
}

bool Shortcuts::setKeys(ShortcutsId id, int k1, int k2, int k3, int k4) {
    map_.insert(id, ShortcutKeys(k1, k2, k3, k4));
    emit shortcutsChanged(id);
    return true;
}

void Shortcuts::assign(const Shortcuts& other) {
    map_ = other.map_;
    const QList<ShortcutsId> ids = map_.keys();
    for (const ShortcutsId id : ids) {
        emit shortcutsChanged(id);
    }
}

bool Shortcuts::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // One byte past the limit is enough to tell an oversized file.
    const QByteArray bytes = file.read(shortcut_table::kMaxFileBytes + 1);
    if (!shortcut_table::read(bytes, &map_)) {
        qWarning("shortcuts: %s is no shortcut table; keeping the current keys", qPrintable(path));
        return false;
    }
    return true;
}

bool Shortcuts::save(const QString& path) const {
    // Written aside and renamed over the old file: a crash mid-write must not
    // leave a cut table, which the next start would throw away.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("shortcuts: cannot write %s", qPrintable(path));
        return false;
    }
    const QByteArray bytes = shortcut_table::write(map_);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("shortcuts: cannot write %s", qPrintable(path));
        return false;
    }
    return true;
}

void Shortcuts::install() {
    QCoreApplication::instance()->installEventFilter(this);
}
