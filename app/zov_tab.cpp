/*
 * Builds one fixed-size tab with a plain-text title and a close button. The active flag chooses
 * between the two tab style sheets. Becoming active emits actived, which the tab strip uses to
 * deactivate the other tabs. The close button only emits closed, and the strip removes and deletes
 * the tab.
 */
#include "app/zov_tab.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "ui/kit/item_styles.h"
#include "ui/kit/ui.h"

ZovTab::ZovTab(ZovWorkBook* workBook, QWidget* parent) : CustomWidget(parent), workBook_(workBook) {
    setFixedSize(135, 25);
    setStyleSheet(tabStyleInactive);
    QHBoxLayout* layout = UI::createHLayout(6, 0, 6, 0, 4, this);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("lb-12-4-0"));
    titleLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(titleLabel_);
    layout->addStretch();
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("tab-close"));
    close->setFixedSize(25, 25);
    close->setIcon(QIcon(QStringLiteral(":/rc/svgs/close.svg")));
    close->setIconSize(QSize(18, 18));
    close->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    close->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &ZovTab::closeTab);
    connect(this, &CustomWidget::mousePressed, this, &ZovTab::onPressed);
}

QString ZovTab::title() const {
    return titleLabel_->text();
}

void ZovTab::setActive(bool active) {
    // Setting the same state again does nothing. actived is emitted only on a change to active,
    // and deactivation emits no signal.
    if (active == active_) {
        return;
    }
    active_ = active;
    setStyleSheet(active ? tabStyleActive : tabStyleInactive);
    if (active) {
        Q_EMIT actived(this);
    }
}

void ZovTab::setInfo(const QString& path, bool isDraft) {
    path_ = path;
    isDraft_ = isDraft;
    // A draft shows its whole path text with a fixed tooltip. A file shows only its file name,
    // with the full path as the tooltip.
    if (isDraft) {
        titleLabel_->setText(path);
        setToolTip(QStringLiteral("未保存的草稿文件"));
    } else {
        titleLabel_->setText(QFileInfo(path).fileName());
        setToolTip(path);
    }
}

void ZovTab::closeTab() {
    Q_EMIT closed(this);
}

void ZovTab::onPressed() {
    // A press on an active tab changes nothing. A press on an inactive tab does what
    // setActive(true) does.
    if (!active_) {
        active_ = true;
        setStyleSheet(tabStyleActive);
        Q_EMIT actived(this);
    }
}
