/*
 * Builds the strip every option bar starts from: a fixed-height horizontal row with no margins or
 * spacing, opened by the tool's icon and title, to which subclasses append their controls. The
 * virtual hooks are left empty here, and createButton makes the sized buttons the bars add.
 */
#include "ui/toolbars/toolbar.h"
#include "ui/kit/icon_cache.h"
#include "ui/kit/image_widget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace {
constexpr int kBarHeight = 38;
constexpr int kIconSide = 24;
}  // namespace

Toolbar::Toolbar(const QString& title, const QString& iconPath, QWidget* parent)
    : QWidget(parent), iconPath_(iconPath), row_(new QHBoxLayout(this)) {
    setProperty("toolbar", QVariant(true));
    setFixedHeight(kBarHeight);
    // With zero margins and spacing, every gap in the row comes from an explicit addSpacing.
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    if (!iconPath.isEmpty()) {
        auto* icon = new ImageWidget(iconPath, this, false);
        icon->setObjectName(QStringLiteral("toolbar-icon"));
        icon->setFixedSize(kIconSide, kIconSide);
        icon->setFocusPolicy(Qt::NoFocus);
        row_->addWidget(icon);
        row_->addSpacing(2);
    }
    if (!title.isEmpty()) {
        auto* label = new QLabel(this);
        // Plain text, so a title is never read as rich-text markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(title);
        label->setObjectName(QStringLiteral("lb-14-4-2"));
        row_->addWidget(label);
        row_->addSpacing(20);
    }
}

QWidget* Toolbar::addWidget(QWidget* widget) {
    row_->addWidget(widget);
    return widget;
}

void Toolbar::addStretch() {
    // An expanding spacer after the controls takes the leftover width.
    row_->addStretch(0);
}

void Toolbar::addSpacing(int pixels) {
    row_->addSpacing(pixels);
}

QPushButton* Toolbar::createButton(const QString& text, const QString& iconPath) {
    // Parentless; the layout or widget it is later added to takes it over.
    auto* button = new QPushButton(text);
    if (!iconPath.isEmpty()) {
        button->setIcon(resourceIcon(iconPath));
        // A button with text but no icon path keeps Qt's default size and no icon.
        if (text.isEmpty()) {
            button->setFixedSize(30, 26);
            button->setIconSize(QSize(24, 24));
        } else {
            button->setIconSize(QSize(18, 18));
        }
    }
    return button;
}

void Toolbar::onEnter(Tool::ToolId) {}
void Toolbar::enterTeamMode(bool) {}
void Toolbar::enterPersonalMode(bool) {}
void Toolbar::onLeave(Tool::ToolId) {}
void Toolbar::confirm() {}
void Toolbar::cancel() {}
