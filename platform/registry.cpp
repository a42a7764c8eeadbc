#include "platform/registry.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace {

// A registry file this large is not ours; refuse it rather than read it whole.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
constexpr int kLockTimeoutMs = 10000;

struct Value {
    QString name;  // empty: the default value
    bool dword = false;
    QString text;
    quint32 number = 0;
};

struct Key {
    QString path;  // hive name, then the key's parts, joined by backslashes
    QList<Value> values;
    // Lines of the section this reader does not take in (comments, damaged
    // lines, lines of a newer writer), as they were: they are written back
    // after the values, so a change never deletes them.
    QList<QByteArray> kept;
    bool header = true;  // false only for the lines before the first section
};

// Changes within this process are serialised here; the lock file covers the
// other processes (installer, uninstaller, another start).
QMutex& registryMutex() {
    static QMutex mutex;
    return mutex;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Turns the hive and key into the section name; empty when the key cannot be
// stored (a line break would end the section header).
QString keyPath(Registry::Hive hive, const QString& key) {
    if (key.contains(QLatin1Char('\n')) || key.contains(QLatin1Char('\r'))) {
        return QString();
    }
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    parts.prepend(Registry::hiveName(hive));
    return parts.join(QLatin1Char('\\'));
}

QString quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case 0:
                // Raw, it would cut the line for readers of C strings.
                out += QLatin1String("\\0");
                break;
            default:
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted text starting at `pos` (which holds the opening quote).
// On success `pos` ends after the closing quote.
bool unquote(const QString& line, int& pos, QString* out) {
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"')) {
        return false;
    }
    QString text;
    for (int i = pos + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            *out = text;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            if (++i >= line.size()) {
                return false;
            }
            const QChar e = line.at(i);
            if (e == QLatin1Char('n')) {
                text += QChar('\n');
            } else if (e == QLatin1Char('r')) {
                text += QChar('\r');
            } else if (e == QLatin1Char('0')) {
                text += QChar(0);
            } else {
                text += e;
            }
        } else {
            text += c;
        }
    }
    return false;
}

bool parseValueLine(const QString& line, Value* value) {
    int pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else if (!unquote(line, pos, &value->name) || value->name.isEmpty()) {
        return false;
    }
    if (pos >= line.size() || line.at(pos) != QLatin1Char('=')) {
        return false;
    }
    ++pos;
    if (line.midRef(pos).startsWith(QLatin1String("dword:"))) {
        const QStringRef digits = line.midRef(pos + 6);
        bool ok = false;
        const uint number = digits.toUInt(&ok, 16);
        if (!ok || digits.size() != 8) {
            return false;
        }
        value->dword = true;
        value->number = number;
        return true;
    }
    if (!unquote(line, pos, &value->text)) {
        return false;
    }
    return pos == line.size();
}

// One pass over the lines; values are matched by a hash of their folded
// names, so a key with many values costs no more per value than one with few.
// Lines before the first section are kept in a leading key without a path.
QList<Key> parse(const QByteArray& bytes) {
    QList<Key> keys;
    QHash<QString, int> valueIndex;  // folded name -> index in the last key
    int lineNumber = 0;
    int from = 0;
    while (from < bytes.size()) {
        int to = bytes.indexOf('\n', from);
        if (to < 0) {
            to = bytes.size();
        }
        QByteArray raw = bytes.mid(from, to - from);
        from = to + 1;
        ++lineNumber;
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        // The explicit size keeps everything after a NUL byte.
        const QString trimmed = QString::fromUtf8(raw.constData(), raw.size()).trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            Key key;
            key.path = trimmed.mid(1, trimmed.size() - 2);
            keys.append(key);
            valueIndex.clear();
            continue;
        }
        Value value;
        if (keys.isEmpty() || !keys.last().header || trimmed.startsWith(QLatin1Char(';')) ||
            !parseValueLine(trimmed, &value)) {
            if (!trimmed.startsWith(QLatin1Char(';'))) {
                qDebug() << "registry: keeping a line it does not read, line" << lineNumber;
            }
            if (keys.isEmpty()) {
                Key preamble;  // the lines before the first section
                preamble.header = false;
                keys.append(preamble);
            }
            keys.last().kept.append(raw);
            continue;
        }
        QList<Value>& values = keys.last().values;
        const QString folded = value.name.toCaseFolded();
        const auto it = valueIndex.constFind(folded);
        if (it != valueIndex.constEnd()) {
            values[it.value()] = value;
        } else {
            valueIndex.insert(folded, values.size());
            values.append(value);
        }
    }
    return keys;
}

QByteArray serialize(const QList<Key>& keys) {
    QByteArray out;
    for (const Key& key : keys) {
        if (key.header) {
            out += '[' + key.path.toUtf8() + "]\n";
        }
        for (const Value& value : key.values) {
            QString line = value.name.isEmpty() ? QStringLiteral("@") : quote(value.name);
            line += QLatin1Char('=');
            if (value.dword) {
                line += QStringLiteral("dword:%1").arg(value.number, 8, 16, QLatin1Char('0'));
            } else {
                line += quote(value.text);
            }
            out += line.toUtf8() + '\n';
        }
        for (const QByteArray& raw : key.kept) {
            out += raw + '\n';
        }
        out += '\n';
    }
    return out;
}

// A missing file is an empty registry. A file that cannot be read gives
// false, so a change never writes an empty registry over it.
bool readKeys(const QString& path, QList<Key>* keys) {
    keys->clear();
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "registry: cannot read" << path;
        return false;
    }
    if (file.size() > kMaxFileSize) {
        qDebug() << "registry: file too large, ignored" << path;
        return false;
    }
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) {
        return false;
    }
    *keys = parse(bytes);
    return true;
}

QList<Key> readKeys(const QString& path) {
    QList<Key> keys;
    readKeys(path, &keys);
    return keys;
}

int findKey(const QList<Key>& keys, const QString& path) {
    for (int i = 0; i < keys.size(); ++i) {
        if (sameName(keys.at(i).path, path)) {
            return i;
        }
    }
    return -1;
}

// Loads the file, applies `change` and writes the result under the locks.
// `change` returns false when nothing needs writing.
template <typename Change>
bool update(const QString& path, Change change) {
    QMutexLocker guard(&registryMutex());
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) {
            qDebug() << "registry: cannot create" << folder;
            return false;
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs)) {
        qDebug() << "registry: cannot lock" << path;
        return false;
    }
    QList<Key> keys;
    if (!readKeys(path, &keys)) {
        return false;
    }
    if (!change(keys)) {
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "registry: cannot write" << path;
        return false;
    }
    const QByteArray bytes = serialize(keys);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qDebug() << "registry: write failed" << path;
        return false;
    }
    return true;
}

bool setValue(const QString& file, Registry::Hive hive, const QString& key, const Value& value) {
    const QString section = keyPath(hive, key);
    if (section.isEmpty()) {
        return false;
    }
    return update(file, [&](QList<Key>& keys) {
        int index = findKey(keys, section);
        if (index < 0) {
            Key created;
            created.path = section;
            keys.append(created);
            index = keys.size() - 1;
        }
        QList<Value>& values = keys[index].values;
        for (Value& existing : values) {
            if (sameName(existing.name, value.name)) {
                const QString spelling = existing.name;
                existing = value;
                existing.name = spelling;
                return true;
            }
        }
        values.append(value);
        return true;
    });
}

}  // namespace

Registry::Registry() : path_(defaultFilePath()) {}

Registry::Registry(const QString& filePath) : path_(filePath) {}

QString Registry::defaultFilePath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).absoluteFilePath(QStringLiteral("Korvanest/registry.ini"));
}

QString Registry::hiveName(Hive hive) {
    switch (hive) {
        case ClassesRoot:
            return QStringLiteral("HKEY_CLASSES_ROOT");
        case CurrentUser:
            return QStringLiteral("HKEY_CURRENT_USER");
        case LocalMachine:
            return QStringLiteral("HKEY_LOCAL_MACHINE");
    }
    return QString();
}

bool Registry::setString(Hive hive, const QString& key, const QString& name, const QString& data) {
    Value value;
    value.name = name;
    value.text = data;
    return setValue(path_, hive, key, value);
}

bool Registry::setDword(Hive hive, const QString& key, const QString& name, quint32 data) {
    Value value;
    value.name = name;
    value.dword = true;
    value.number = data;
    return setValue(path_, hive, key, value);
}

QVariant Registry::value(Hive hive, const QString& key, const QString& name) const {
    const QString section = keyPath(hive, key);
    if (section.isEmpty()) {
        return QVariant();
    }
    const QList<Key> keys = readKeys(path_);
    const int index = findKey(keys, section);
    if (index < 0) {
        return QVariant();
    }
    for (const Value& value : keys.at(index).values) {
        if (sameName(value.name, name)) {
            return value.dword ? QVariant(uint(value.number)) : QVariant(value.text);
        }
    }
    return QVariant();
}

QString Registry::stringValue(Hive hive, const QString& key, const QString& name) const {
    const QVariant data = value(hive, key, name);
    return data.type() == QVariant::String ? data.toString() : QString();
}

bool Registry::keyExists(Hive hive, const QString& key) const {
    const QString section = keyPath(hive, key);
    return !section.isEmpty() && findKey(readKeys(path_), section) >= 0;
}

bool Registry::removeValue(Hive hive, const QString& key, const QString& name) {
    const QString section = keyPath(hive, key);
    if (section.isEmpty()) {
        return true;
    }
    return update(path_, [&](QList<Key>& keys) {
        const int index = findKey(keys, section);
        if (index < 0) {
            return false;
        }
        QList<Value>& values = keys[index].values;
        const int before = values.size();
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&](const Value& v) { return sameName(v.name, name); }),
                     values.end());
        return values.size() != before;
    });
}

bool Registry::removeKey(Hive hive, const QString& key) {
    const QString section = keyPath(hive, key);
    if (section.isEmpty()) {
        return true;
    }
    if (!section.contains(QLatin1Char('\\'))) {
        return false;  // a hive itself cannot be removed
    }
    const QString prefix = section + QLatin1Char('\\');
    return update(path_, [&](QList<Key>& keys) {
        const int before = keys.size();
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [&](const Key& k) {
                                      return sameName(k.path, section) ||
                                             k.path.startsWith(prefix, Qt::CaseInsensitive);
                                  }),
                   keys.end());
        return keys.size() != before;
    });
}
