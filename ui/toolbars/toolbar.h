#pragma once

#include <QString>
#include <QWidget>

#include "ui/toolbars/tool_id.h"

class QHBoxLayout;
class QPushButton;

// Base of the tool option bars: the 38 px strip under the title bar with the
// tool's icon and name followed by the tool's own controls. The registry tells
// a bar when its tool is entered and left, when a team room starts and ends,
// and when the user confirms or cancels; the base reacts to none of it, so a
// tool without options uses the base as it is.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    // Either part is left out when its string is empty.
    Toolbar(const QString& title, const QString& iconPath, QWidget* parent = nullptr);

    // The registry shows this icon on the tool's button.
    QString iconPath() const { return iconPath_; }

    QWidget* addWidget(QWidget* widget);
    // Subclasses end their row with it so their controls stay left-aligned.
    void addStretch();
    void addSpacing(int pixels);

    // A parentless button: with an icon and no text it is a fixed 30 x 26
    // icon button (24 px icon); with text and icon the icon is 18 px.
    static QPushButton* createButton(const QString& text, const QString& iconPath);

    // A bar may call back into the registry from any of these (for example
    // Tools::switchToPrevious from confirm); the registry allows that nesting.
    virtual void onEnter(Tool::ToolId previous);
    virtual void enterTeamMode(bool personal);
    virtual void enterPersonalMode(bool personal);
    virtual void onLeave(Tool::ToolId next);
    virtual void confirm();
    virtual void cancel();

protected:
    QHBoxLayout* row() const { return row_; }

private:
    QString iconPath_;
    QHBoxLayout* row_;
};
