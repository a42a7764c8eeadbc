#pragma once

#include <QObject>

// Registry of the tool buttons and the current tool.
class Tools : public QObject {
    Q_OBJECT
public:
    Tools();

    static Tools* instance();

    int currentTool() const { return current_; }
    int previousTool() const { return previous_; }

private:
    // No tool is chosen at start.
    int current_ = -1;
    int previous_ = -1;
};
