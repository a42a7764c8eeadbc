/*
 * Holds numbers and texts in two maps keyed by name. Each setter compares with the stored value
 * and, on a real change, emits changedF or changedS with the new and old values. assign brings
 * this bag in line with another one only through those setters, so listeners see each change one
 * by one.
 */
#include "engine/api/params.h"

Params::Params(QObject* parent) : QObject(parent) {}

double Params::getNumber(const QString& name, bool* ok) const {
    const auto it = numbers_.constFind(name);
    const bool found = it != numbers_.constEnd();
    if (ok) {
        *ok = found;
    }
    // A missing name and a stored -1 look the same unless the caller passes ok.
    return found ? it.value() : -1.0;
}

int Params::getInt(const QString& name, bool* ok) const {
    return int(getNumber(name, ok));
}

void Params::setNumber(const QString& name, double value) {
    auto it = numbers_.find(name);
    double old = -1.0;
    if (it != numbers_.end()) {
        // The comparison is exact: setting 2.5 over a stored 2.5 emits nothing.
        if (it.value() == value) {
            return;
        }
        old = it.value();
        it.value() = value;
    } else {
        numbers_.insert(name, value);
    }
    Q_EMIT changedF(name, value, old);
}

void Params::setInt(const QString& name, int value) {
    bool found = false;
    // Worked example: with 2.7 stored, setInt(3) stores 3.0 and reports 2 as the old value. With
    // 2.5 stored, setInt(2) changes nothing.
    const int old = getInt(name, &found);
    if (found && old == value) {
        return;
    }
    numbers_.insert(name, double(value));
    Q_EMIT changedF(name, double(value), double(found ? old : -1));
}

QString Params::getString(const QString& name, bool* ok) const {
    const auto it = texts_.constFind(name);
    const bool found = it != texts_.constEnd();
    if (ok) {
        *ok = found;
    }
    return found ? it.value() : QString();
}

void Params::setString(const QString& name, const QString& value) {
    auto it = texts_.find(name);
    QString old;
    if (it != texts_.end()) {
        if (it.value() == value) {
            return;
        }
        old = it.value();
        it.value() = value;
    } else {
        texts_.insert(name, value);
    }
    Q_EMIT changedS(name, value, old);
}

void Params::assign(const Params& other) {
    if (&other == this) {
        return;
    }
    // Copies first: the setters' listeners may change either bag.
    const QStringList ownNumbers = numbers_.keys();
    // Names only this bag has are reset to 0 or empty and kept. A name already at 0 emits nothing.
    for (const QString& name : ownNumbers) {
        if (!other.numbers_.contains(name)) {
            setNumber(name, 0.0);
        }
    }
    const QStringList ownTexts = texts_.keys();
    for (const QString& name : ownTexts) {
        if (!other.texts_.contains(name)) {
            setString(name, QString());
        }
    }
    // Copies are taken because listeners reached through the setters may change other.
    const QMap<QString, double> numbers = other.numbers_;
    for (auto it = numbers.constBegin(); it != numbers.constEnd(); ++it) {
        setNumber(it.key(), it.value());
    }
    const QMap<QString, QString> texts = other.texts_;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        setString(it.key(), it.value());
    }
}
