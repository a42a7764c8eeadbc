/*
 * Builds the symmetry controls as two stacked pages: page 0 has only the entry button, and page 1
 * has the axis buttons, the section chooser, the lock and the close button. openEditing and
 * closeEditing move between the pages, set the file-wide editing flag and tell the current work.
 * onEnter and onWorkChanged pick a page from that flag and the current work. refresh copies the
 * work's symmetry into the controls with their signals blocked, while the click handlers write the
 * user's choices to the work.
 */
#include "ui/toolbars/toolbar_mirror.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "engine/api/work/engine_work.h"
#include "ui/kit/custom_widget.h"
#include "ui/toolbars/bar_rules.h"
#include "ui/toolbars/bar_work_link.h"

namespace {

// This flag is shared by every ToolbarMirror, and each host bar embeds its own. Opening editing in
// one bar therefore makes another bar show page 1 on its next onEnter.
bool s_editingOpen = false;

// This dynamic property holds each button's plain icon path, so showChecked can swap in the white
// variant and back.
const char* const kIconProperty = "plainIcon";

// The page's layout is the QHBoxLayout made here, which is why callers can static_cast
// page->layout() to it.
CustomWidget* makePage() {
    auto* page = new CustomWidget();
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return page;
}

QPushButton* checkableButton(const QString& icon) {
    QPushButton* b = Toolbar::createButton(QString(), icon);
    b->setObjectName(QStringLiteral("btn-checkable"));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty(kIconProperty, icon);
    return b;
}

// For example, ":/rc/svgs/suo.svg" becomes ":/rc/svgs/suo#ffffff.svg"; every ".svg" in the path is
// replaced.
QString whiteOf(const QString& icon) {
    QString white = icon;
    white.replace(QStringLiteral(".svg"), QStringLiteral("#ffffff.svg"));
    return white;
}

}  // namespace

ToolbarMirror::ToolbarMirror(QWidget* parent) : Toolbar(QString(), QString(), parent) {
    addSpacing(16);
    addWidget(CustomWidget::createNamed(QStringLiteral("line")))->setFixedSize(1, 20);
    addSpacing(16);
    pages_ = new QStackedWidget();
    addWidget(pages_);
    addStretch();

    CustomWidget* entry = makePage();
    open_ = createButton(QString(), QStringLiteral(":/rc/svgs/jingxiang_chuizhi.svg"));
    open_->setObjectName(QStringLiteral("btn-normal"));
    open_->setFocusPolicy(Qt::NoFocus);
    entry->layout()->addWidget(open_);
    static_cast<QHBoxLayout*>(entry->layout())->addStretch();

    CustomWidget* edit = makePage();
    auto* row = static_cast<QHBoxLayout*>(edit->layout());
    vertical_ = checkableButton(QStringLiteral(":/rc/svgs/jingxiang_chuizhi.svg"));
    horizontal_ = checkableButton(QStringLiteral(":/rc/svgs/jingxiang_shuiping.svg"));
    sections_ = new QComboBox();
    sections_->setView(new QListView());
    sections_->setFixedSize(150, 26);
    sections_->setFocusPolicy(Qt::NoFocus);
    // There are eight entries. onSectionChosen treats entry 0 as no radial symmetry and entry i >
    // 0 as a section count of i + 1.
    for (int i = 0; i < 8; ++i) {
        sections_->addItem(bar_rules::sectionEntryText(i));
    }
    lock_ = checkableButton(QStringLiteral(":/rc/svgs/suo.svg"));
    close_ = createButton(QString(), QStringLiteral(":/rc/svgs/quxiao.svg"));
    close_->setObjectName(QStringLiteral("btn-checkable"));
    close_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(vertical_);
    row->addSpacing(4);
    row->addWidget(horizontal_);
    row->addSpacing(4);
    row->addWidget(sections_);
    row->addSpacing(4);
    row->addWidget(lock_);
    row->addSpacing(4);
    row->addWidget(close_);
    row->addStretch();

    pages_->addWidget(entry);
    pages_->addWidget(edit);
    pages_->setCurrentIndex(0);

    connect(open_, &QPushButton::clicked, this, [this] { openEditing(); });
    connect(close_, &QPushButton::clicked, this, [this] { closeEditing(); });
    // Axis kind 2 is the vertical button and kind 1 the horizontal one; refresh decodes mirrorType
    // with the same numbers, where 3 means both.
    connect(vertical_, &QPushButton::clicked, this,
            [this](bool checked) { onAxisClicked(vertical_, 2, checked); });
    connect(horizontal_, &QPushButton::clicked, this,
            [this](bool checked) { onAxisClicked(horizontal_, 1, checked); });
    connect(sections_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolbarMirror::onSectionChosen);
    connect(lock_, &QPushButton::clicked, this, [this] { onLockClicked(); });
    connect(BarWorkLink::instance(), &BarWorkLink::currentWorkChanged, this,
            &ToolbarMirror::onWorkChanged);
}

bool ToolbarMirror::editingOpen() {
    return s_editingOpen;
}

int ToolbarMirror::page() const {
    return pages_->currentIndex();
}

void ToolbarMirror::onEnter(Tool::ToolId) {
    // The edit page is shown only when a work exists and editing is open. refresh then pulls the
    // work's state, which may have changed while another bar was shown.
    if (!BarWorkLink::instance()->currentWork() || !s_editingOpen) {
        pages_->setCurrentIndex(0);
        return;
    }
    pages_->setCurrentIndex(1);
    refresh();
}

void ToolbarMirror::openEditing() {
    EngineWork* work = BarWorkLink::instance()->currentWork();
    // Without a work nothing changes, so the shared flag stays closed.
    if (!work) {
        return;
    }
    pages_->setCurrentIndex(1);
    s_editingOpen = true;
    work->setMirrorEditing(true);
    refresh();
}

void ToolbarMirror::closeEditing() {
    pages_->setCurrentIndex(0);
    // The flag is cleared even when no work is open, and in that case no work is told.
    s_editingOpen = false;
    if (EngineWork* work = BarWorkLink::instance()->currentWork()) {
        work->setMirrorEditing(false);
    }
}

void ToolbarMirror::onWorkChanged(bool isNew) {
    // Switching to an existing work reopens editing on it, which sends setMirrorEditing(true) and
    // refreshes. A new work, or no work, drops back to page 0 and clears the shared flag without
    // telling any work.
    if (!isNew && BarWorkLink::instance()->currentWork()) {
        openEditing();
        return;
    }
    pages_->setCurrentIndex(0);
    s_editingOpen = false;
}

void ToolbarMirror::showChecked(QPushButton* button, bool checked) {
    const QString icon = button->property(kIconProperty).toString();
    button->setIcon(QIcon(checked ? whiteOf(icon) : icon));
}

void ToolbarMirror::onAxisClicked(QPushButton* button, int kind, bool checked) {
    // If the chooser is not already at entry 0, this fires onSectionChosen(0), which sends
    // setMirrorAxis(4, false) and setMirrorCount(6) before the axis call below. If it is already
    // at 0, no signal fires.
    if (checked) {
        // A mirror replaces radial symmetry: the chooser's reaction turns it
        // off before the axis goes on.
        sections_->setCurrentIndex(0);
    }
    showChecked(button, checked);
    if (EngineWork* work = BarWorkLink::instance()->currentWork()) {
        work->setMirrorAxis(kind, checked);
    }
}

void ToolbarMirror::onSectionChosen(int index) {
    EngineWork* work = BarWorkLink::instance()->currentWork();
    // Entry 0, or -1 when the chooser is emptied, turns kind 4 off and sets the count to 6.
    if (index <= 0) {
        if (work) {
            work->setMirrorAxis(4, false);
            work->setMirrorCount(6);
        }
        return;
    }
    // setChecked does not emit clicked, so onAxisClicked is not reached. The axes are only
    // unchecked in the bar, not sent to the work here.
    for (QPushButton* b : {vertical_, horizontal_}) {
        b->setChecked(false);
        showChecked(b, false);
    }
    if (work) {
        work->setMirrorAxis(4, true);
        // For example, entry 3 sets the count to 4.
        work->setMirrorCount(index + 1);
    }
}

void ToolbarMirror::onLockClicked() {
    EngineWork* work = BarWorkLink::instance()->currentWork();
    if (work) {
        work->toggleMirrorLock();
    }
    // The lock state is read back from the work after toggling, so the button shows the engine's
    // state; with no work it shows unlocked.
    const bool locked = work && work->isMirrorLocked();
    lock_->setChecked(locked);
    showChecked(lock_, locked);
}

void ToolbarMirror::refresh() {
    EngineWork* work = BarWorkLink::instance()->currentWork();
    if (!work) {
        return;
    }
    const int type = work->mirrorType();
    // Type 1 checks horizontal, 2 checks vertical, 3 checks both, and any other value checks
    // neither.
    const bool vertical = type == 2 || type == 3;
    const bool horizontal = type == 1 || type == 3;
    const bool locked = work->isMirrorLocked();
    // The blockers hold until the function returns and must come before the setters; otherwise
    // setCurrentIndex would run onSectionChosen and write back to the work.
    QSignalBlocker holdVertical(vertical_);
    QSignalBlocker holdHorizontal(horizontal_);
    QSignalBlocker holdSections(sections_);
    QSignalBlocker holdLock(lock_);
    vertical_->setChecked(vertical);
    showChecked(vertical_, vertical);
    horizontal_->setChecked(horizontal);
    showChecked(horizontal_, horizontal);
    // bar_rules::sectionIndexFor picks the chooser entry from both the type and the count.
    sections_->setCurrentIndex(bar_rules::sectionIndexFor(type, work->mirrorCount()));
    lock_->setChecked(locked);
    showChecked(lock_, locked);
}
