#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// A by-name bag of numbers and texts with one change signal for each kind.
// Widgets keep their adjustable values in one; EngineBrush maps a brush record
// onto one. Setters emit only for real changes, so listeners can write the
// new value wherever it belongs without feedback loops.
class Params : public QObject {
    Q_OBJECT
public:
    explicit Params(QObject* parent = nullptr);

    // The stored number; -1 for a missing name. `ok` tells whether it exists.
    double getNumber(const QString& name, bool* ok = nullptr) const;
    // getNumber truncated toward zero (-1 for a missing name).
    int getInt(const QString& name, bool* ok = nullptr) const;
    // Stores and emits changedF unless the name already holds exactly `value`.
    // A new name reports -1 as its old value.
    void setNumber(const QString& name, double value);
    // Compares with getInt, so 2 on a stored 2.5 changes nothing; the old value
    // is reported truncated.
    void setInt(const QString& name, int value);
    // The stored text; empty and `ok` false for a missing name.
    QString getString(const QString& name, bool* ok = nullptr) const;
    void setString(const QString& name, const QString& value);

    // Makes this bag equal to `other` through the setters: names `other` lacks
    // become 0 or empty (they stay), then every value of `other` is set.
    void assign(const Params& other);

    const QMap<QString, double>& numbers() const { return numbers_; }
    const QMap<QString, QString>& texts() const { return texts_; }

Q_SIGNALS:
    void changedF(const QString& name, double newVal, double oldVal);
    void changedS(const QString& name, const QString& newVal, const QString& oldVal);

private:
    QMap<QString, double> numbers_;
    QMap<QString, QString> texts_;
};
