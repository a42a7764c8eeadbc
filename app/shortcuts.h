#pragma once

#include <QKeySequence>
#include <QMap>
#include <QObject>
#include <QString>

// The shortcut table (action name -> key sequence) and the application's key
// event filter.
class Shortcuts : public QObject {
    Q_OBJECT
public:
    explicit Shortcuts(QObject* parent = nullptr);

    static Shortcuts* instance();

    const QMap<QString, QKeySequence>& map() const { return map_; }

private:
    void loadDefaults();

    QMap<QString, QKeySequence> map_;
};
