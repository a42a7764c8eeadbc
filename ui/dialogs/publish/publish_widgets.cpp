/*
 * The building blocks of the publish form. Two process-wide lists, one of living foldable boxes
 * and one of category rows, let one widget switch the others: opening or activating a box folds or
 * dims every other box, and hovering a category row lights it alone. Tags and albums keep each
 * item's id, name and checked state in the item's params and read them back from there. User
 * clicks are reported through signals, while the setChecked methods change state without emitting.
 * The zone options fill themselves from an asynchronous service request.
 */
#include "ui/dialogs/publish/publish_widgets.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/api/params.h"
#include "online/zov_api.h"
#include "ui/dialogs/publish/publish_rules.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"

namespace {

// Every living box and category row, for the one-at-a-time rules.
QList<UIFoldableBox*>& allBoxes() {
    // Constructors append and destructors remove, so a list holds only living widgets. Loops over
    // a list work on a copy and check membership again, because a signal receiver may destroy
    // entries mid-loop.
    static QList<UIFoldableBox*> boxes;
    return boxes;
}

QList<UICheckButton*>& allCheckButtons() {
    static QList<UICheckButton*> rows;
    return rows;
}

// The two head sheets differ only in the border, which marks the active box.
const char kHeadInactive[] = "#box-head{ background:#FFFFFF; border:none; border-radius:8px;}";
const char kHeadActive[] =
    "#box-head{ background:#FFFFFF; border:1px solid #377BF6; border-radius:8px;}";

const char kCheckButtonSheet[] =
    "QPushButton{   border:none;   background:transparent;}QPushButton:checked{   border:none;   "
    "background:#297BFF;}QLabel{   font-family:Microsoft YaHei;   font-size:14px;   "
    "font-weight:400;   color:#39393B}";

const char kAlbumUnchecked[] =
    "CustomWidget{background:#FFFFFF;border:1px solid #EEEEEE;border-radius:3px;}"
    "QLabel{font-family:Microsoft YaHei;font-size:14px;font-weight:400;color:#222222;"
    "border:none;background:transparent;}"
    "QPushButton{border:none;background:transparent;}";
const char kAlbumChecked[] =
    "CustomWidget{background:#FFFFFF;border:1px solid #377BF6;border-radius:3px;}"
    "QLabel{font-family:Microsoft YaHei;font-size:14px;font-weight:400;color:#377BF6;"
    "border:none;background:transparent;}"
    "QPushButton{border:none;background:transparent;}";

}  // namespace

// ---- UIEditor ----

UIEditor::UIEditor(QWidget* parent)
    : CustomWidget(parent), edit_(new QTextEdit(this)), counter_(new QLabel(this)) {
    setObjectName(QStringLiteral("publish-editor"));
    setStyleSheet(QStringLiteral(
        "#publish-editor{background:#FFFFFF;border:none;border-radius:8px;}"
        "QTextEdit{background:#FFFFFF;border:none;font-family:Microsoft YaHei;font-size:15px;"
        "font-weight:400;color:#656565;}"
        "QLabel{background:transparent;font-family:Microsoft YaHei;font-size:15px;"
        "font-weight:400;color:#A9A9A9;}"));
    QVBoxLayout* layout = UI::createVLayout(12, 10, 10, 6, 0, this);
    edit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    edit_->setPlaceholderText(QStringLiteral("添加作品说明"));
    edit_->setAcceptRichText(false);
    // Matches the counter text for an empty description, shown before any textChanged has fired.
    counter_->setText(QStringLiteral("1000"));
    counter_->setObjectName(QStringLiteral("counter"));
    layout->addWidget(edit_, 1);
    layout->addWidget(counter_, 0, Qt::AlignRight);
    // The length is toPlainText's size in UTF-16 units, so the counter may count a character
    // outside the basic plane as two.
    connect(edit_, &QTextEdit::textChanged, this,
            [this] { counter_->setText(publish_rules::counterText(edit_->toPlainText().size())); });
}

QString UIEditor::text() const {
    return edit_->toPlainText();
}

// ---- UIFoldableBox ----

UIFoldableBox::UIFoldableBox(bool headOnly, QWidget* parent)
    : CustomWidget(parent), head_(new CustomWidget(this)) {
    // Registered before any click can reach the box, so setOpened and setActive on other boxes
    // always find it.
    allBoxes().append(this);
    setObjectName(QStringLiteral("foldable-box"));
    setStyleSheet(
        QStringLiteral("#foldable-box{background:transparent;border:none;}"
                       "#box-body{background:#FFFFFF;border:1px solid #CCCCCC;"
                       "border-radius:8px;}"));
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 2, this);
    head_->setObjectName(QStringLiteral("box-head"));
    head_->setMinimumHeight(40);
    head_->setStyleSheet(QString::fromUtf8(kHeadInactive));
    layout->addWidget(head_);
    // A head-only box has no body: body_ stays null, setBodyLayout ignores its layout, and opening
    // only changes the flag and emits.
    if (!headOnly) {
        body_ = new CustomWidget(this);
        body_->setObjectName(QStringLiteral("box-body"));
        body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        body_->hide();
        layout->addWidget(body_);
    }
    // A click on the head toggles the box and makes it the active one; opening it folds every
    // other box through setOpened.
    connect(head_, &CustomWidget::mousePressed, this, [this] {
        setOpened(!opened_);
        setActive(true);
    });
}

UIFoldableBox::~UIFoldableBox() {
    allBoxes().removeAll(this);
}

void UIFoldableBox::setHeadLayout(QLayout* layout) {
    head_->setLayout(layout);
}

void UIFoldableBox::setBodyLayout(QLayout* layout) {
    if (body_)
        body_->setLayout(layout);
}

void UIFoldableBox::setOpened(bool opened) {
    // The early return ends the fan-out below: when box A opens, the loop also calls
    // A->setOpened(true), which returns here at once.
    if (opened_ == opened)
        return;
    if (body_)
        body_->setVisible(opened);
    opened_ = opened;
    // Emitted before the other boxes fold, so a receiver may still see the previously open box as
    // open.
    Q_EMIT changed(opened);
    // Only opening touches other boxes; folding a box leaves the rest as they are, so none may be
    // open.
    if (opened) {
        // A copy: a receiver may destroy boxes.
        const QList<UIFoldableBox*> boxes = allBoxes();
        for (UIFoldableBox* box : boxes) {
            if (allBoxes().contains(box))
                box->setOpened(box == this);
        }
    }
}

void UIFoldableBox::setActive(bool active) {
    if (active_ == active)
        return;
    // Only the head's sheet changes; the body keeps its own style.
    head_->setStyleSheet(QString::fromUtf8(active ? kHeadActive : kHeadInactive));
    active_ = active;
    // As with opening, only activation dims the others, so at most one box is active and possibly
    // none.
    if (active) {
        const QList<UIFoldableBox*> boxes = allBoxes();
        for (UIFoldableBox* box : boxes) {
            if (allBoxes().contains(box))
                box->setActive(box == this);
        }
    }
}

// ---- UITags ----

UITags::UITags(QWidget* parent) : CustomWidget(parent), flow_(new FlowLayout(this, 0, 5, 3)) {
    flow_->setContentsMargins(0, 4, 0, 4);
    setStyleSheet(QStringLiteral(
        "#tag{border:1px solid #CBCBCB;background:#F9F9F9;border-radius:3px;}"
        "#tag QLabel{font-family:SimSun;font-size:12px;font-weight:400;color:#636365;"
        "background:transparent;border:none;}"
        "#tag QPushButton{border:none;background:transparent;}"));
}

void UITags::addTag(int id, const QString& name) {
    auto* tag = new CustomWidget(this);
    tag->setObjectName(QStringLiteral("tag"));
    // The id lives in the tag's params; ids and removeTag read it back from there.
    tag->params()->setInt(QStringLiteral("id"), id);
    tag->setMinimumWidth(60);
    tag->setMaximumWidth(150);
    tag->setFixedHeight(26);
    QHBoxLayout* row = UI::createHLayout(10, 0, 0, 0, 2, tag);
    auto* label = new QLabel(name, tag);
    // Plain text, so a name is shown as typed and never parsed as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFixedHeight(20);
    auto* close = new QPushButton(tag);
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(QIcon(QStringLiteral(":/rc/svgs/close.svg")));
    close->setFixedSize(24, 24);
    close->setIconSize(QSize(18, 18));
    close->setCursor(Qt::PointingHandCursor);
    row->addWidget(label);
    row->addWidget(close);
    // The signal comes before the removal, so a receiver still finds the id in ids.
    connect(close, &QPushButton::clicked, this, [this, id] {
        Q_EMIT tagClosed(id);
        removeTag(id);
    });
    tags_.append(tag);
    flow_->addWidget(tag);
}

void UITags::removeTag(int id) {
    // Only the first tag with the id is removed; an unknown id changes nothing.
    for (int i = 0; i < tags_.size(); ++i) {
        CustomWidget* tag = tags_.at(i);
        if (tag->params()->getInt(QStringLiteral("id")) != id)
            continue;
        flow_->removeWidget(tag);
        tags_.removeAt(i);
        // Later: the close button that asked for this is still on the stack.
        tag->hide();
        tag->deleteLater();
        return;
    }
}

QList<int> UITags::ids() const {
    QList<int> out;
    for (CustomWidget* tag : tags_)
        out.append(tag->params()->getInt(QStringLiteral("id")));
    return out;
}

// ---- UICheckButton ----

UICheckButton::UICheckButton(const QString& text, const QString& description, QWidget* parent)
    : CustomWidget(parent),
      description_(description),
      bar_(new QPushButton(this)),
      radio_(new QRadioButton(this)) {
    // Registered so that enterEvent on any row can dim this one.
    allCheckButtons().append(this);
    setStyleSheet(QString::fromUtf8(kCheckButtonSheet));
    QHBoxLayout* row = UI::createHLayoutUniform(0, 0, this);
    bar_->setObjectName(QStringLiteral("bar"));
    bar_->setCheckable(true);
    bar_->setFixedSize(4, 20);
    radio_->setFixedSize(20, 20);
    radio_->setIconSize(QSize(20, 20));
    // Each row is alone in its widget; the dialog keeps one chosen, and must be
    // able to clear a row, which an exclusive radio refuses.
    radio_->setAutoExclusive(false);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(bar_, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(radio_, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch();
    // clicked arrives after the checkable bar has already toggled itself, so flipping it undoes
    // the click; the choice then goes through the radio's own handler.
    connect(bar_, &QPushButton::clicked, this, [this] {
        // The bar shows the highlight, not the choice: a click keeps it lit.
        bar_->setChecked(!bar_->isChecked());
        radio_->click();
    });
    // checked is emitted on every click, even on a row that was already chosen, and always with
    // true.
    connect(radio_, &QRadioButton::clicked, this, [this](bool on) {
        // Like a radio of a group: a click never clears the choice (only the
        // dialog does, through setChecked).
        if (!on) {
            setChecked(true);
            on = true;
        }
        Q_EMIT checked(on, this);
    });
}

UICheckButton::~UICheckButton() {
    allCheckButtons().removeAll(this);
}

bool UICheckButton::isChecked() const {
    return radio_->isChecked();
}

void UICheckButton::setChecked(bool checked) {
    // The blocker keeps the radio's signals quiet during the change, so the dialog can set or
    // clear a row without a checked echo.
    QSignalBlocker block(radio_);
    radio_->setChecked(checked);
}

// switched fires whenever a row is lit, even if it was lit already, so each hover over a row
// reports its description; dimming emits nothing.
void UICheckButton::setHighlighted(bool on) {
    bar_->setChecked(on);
    if (on)
        Q_EMIT switched(description_);
}

bool UICheckButton::isHighlighted() const {
    return bar_->isChecked();
}

void UICheckButton::enterEvent(QEvent* event) {
    CustomWidget::enterEvent(event);
    // Same copy-and-recheck pattern as the boxes: the hovered row is lit and every other living
    // row dimmed, whichever widget it sits in.
    const QList<UICheckButton*> rows = allCheckButtons();
    for (UICheckButton* row : rows) {
        if (allCheckButtons().contains(row))
            row->setHighlighted(row == this);
    }
}

void UICheckButton::mousePressEvent(QMouseEvent* event) {
    CustomWidget::mousePressEvent(event);
    // A left press anywhere on the row acts as a click on its radio, so the whole row is one
    // target.
    if (event->button() == Qt::LeftButton)
        radio_->click();
}

// ---- UIAlbums ----

UIAlbums::UIAlbums(QWidget* parent) : CustomWidget(parent), grid_(new QGridLayout()) {
    QHBoxLayout* outer = UI::createHLayoutUniform(0, 0, this);
    QVBoxLayout* column = UI::createVLayoutUniform(0, 18, nullptr);
    auto* title = new QLabel(QStringLiteral("我的画集"), this);
    title->setObjectName(QStringLiteral("lb-14-4-3"));
    grid_->setHorizontalSpacing(13);
    grid_->setVerticalSpacing(8);
    grid_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title);
    column->addLayout(grid_);
    outer->addLayout(column);
    outer->addStretch();
}

void UIAlbums::addAlbum(int id, const QString& name, const QString& cover) {
    const int count = items_.size();
    // Layout in two columns: album n goes to row n/2, column n%2. The first album gets a
    // placeholder beside it at (0,1) to hold the column width. The second album (count 1) removes
    // that placeholder and takes its cell; the third lands at (1,0).
    if (count == 1 && placeholder_) {
        grid_->removeWidget(placeholder_);
        delete placeholder_;
        placeholder_ = nullptr;
    }
    auto* item = new CustomWidget(this);
    item->setObjectName(QStringLiteral("album"));
    item->setFixedSize(208, 40);
    item->params()->setInt(QStringLiteral("id"), id);
    item->params()->setString(QStringLiteral("name"), name);
    item->params()->setInt(QStringLiteral("checked"), 0);
    QHBoxLayout* row = UI::createHLayoutUniform(1, 10, item);
    auto* picture = new ImageWidget(cover, item);
    picture->setFixedWidth(30);
    // Transparent, so a press on the picture reaches the item, where the event filter listens.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* label = new QLabel(name, item);
    label->setTextFormat(Qt::PlainText);
    label->setFixedHeight(30);
    row->addWidget(picture);
    row->addWidget(label);
    row->addStretch();
    // The albums widget filters each item's events; this is how eventFilter sees clicks on the
    // items.
    item->installEventFilter(this);
    applyStyle(item);
    grid_->addWidget(item, count / 2, count % 2);
    items_.append(item);
    if (count == 0) {
        placeholder_ = new CustomWidget(this);
        placeholder_->setFixedSize(208, 40);
        grid_->addWidget(placeholder_, 0, 1);
    }
}

void UIAlbums::applyStyle(CustomWidget* item) {
    // checked is stored as 0 or 1; anything above 0 counts as checked.
    const bool on = item->params()->getInt(QStringLiteral("checked")) > 0;
    item->setStyleSheet(QString::fromUtf8(on ? kAlbumChecked : kAlbumUnchecked));
}

bool UIAlbums::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // Only presses on album items are consumed, and returning true keeps the item from
        // handling them too; every other event goes to the base class.
        for (CustomWidget* item : qAsConst(items_)) {
            if (item != watched)
                continue;
            // Toggles: an unchecked item (0) becomes 1 and a checked one becomes 0.
            const bool on = item->params()->getInt(QStringLiteral("checked")) < 1;
            item->params()->setInt(QStringLiteral("checked"), on ? 1 : 0);
            applyStyle(item);
            // Emitted after the restyle, carrying the new state and the album's id.
            Q_EMIT albumChecked(on, item->params()->getInt(QStringLiteral("id")));
            return true;
        }
    }
    return CustomWidget::eventFilter(watched, event);
}

// Used by the dialog to mirror a choice; only the first item with the id is changed.
void UIAlbums::setChecked(int id, bool checked) {
    for (CustomWidget* item : qAsConst(items_)) {
        if (item->params()->getInt(QStringLiteral("id")) == id) {
            item->params()->setInt(QStringLiteral("checked"), checked ? 1 : 0);
            applyStyle(item);
            return;
        }
    }
}

QString UIAlbums::nameOf(int id) const {
    // Unknown ids give an empty name.
    for (CustomWidget* item : items_) {
        if (item->params()->getInt(QStringLiteral("id")) == id)
            return item->params()->getString(QStringLiteral("name"));
    }
    return QString();
}

bool UIAlbums::isChecked(int id) const {
    for (CustomWidget* item : items_) {
        if (item->params()->getInt(QStringLiteral("id")) == id)
            return item->params()->getInt(QStringLiteral("checked")) > 0;
    }
    return false;
}

// ---- UIVisibleOptions ----

UIVisibleOptions::UIVisibleOptions(QWidget* parent) : CustomWidget(parent) {
    setStyleSheet(
        QStringLiteral("QRadioButton{font-family:Microsoft YaHei;font-size:14px;font-weight:400;"
                       "color:#39393B;spacing:2px;}"
                       "QRadioButton::indicator{width:20px;height:20px;}"
                       "QRadioButton::indicator:checked{image:url(:/rc/svgs/duihao#297CFF.svg);}"
                       "QRadioButton::indicator:unchecked{image:none;}"));
    QVBoxLayout* column = UI::createVLayout(10, 16, 0, 16, 10, this);
    const struct {
        const char* text;
        int id;
    } choices[] = {{"所有人可见", 1}, {"粉丝可见", 3}, {"互关可见", 6}, {"仅自己可见", 4}};
    // The group is exclusive, so exactly one choice is on once any has been chosen.
    auto* group = new QButtonGroup(this);
    for (const auto& c : choices) {
        auto* radio = new QRadioButton(QString::fromUtf8(c.text), this);
        // The id travels with the button and is what changed reports, together with the label
        // text.
        radio->setProperty("id", c.id);
        group->addButton(radio);
        column->addWidget(radio);
        buttons_.append(radio);
        const int id = c.id;
        // toggled fires both for the button going off and for the one coming on; only the one
        // coming on emits, so a change is reported once.
        connect(radio, &QRadioButton::toggled, this, [this, id, radio](bool on) {
            if (on)
                Q_EMIT changed(id, radio->text());
        });
    }
}

void UIVisibleOptions::selectFirst() {
    // Emits changed through toggled unless the first choice is already on. The list always holds
    // the four buttons built above.
    buttons_.first()->setChecked(true);
}

// ---- UIRecoOptions ----

UIRecoOptions::UIRecoOptions(QWidget* parent)
    : CustomWidget(parent),
      layout_(UI::createVLayout(20, 15, 0, 15, 15, this)),
      group_(new QButtonGroup(this)) {
    setStyleSheet(QStringLiteral(
        "QLabel,QRadioButton{font-family:Microsoft YaHei;font-size:15px;font-weight:400;"
        "color:#39393B;}QRadioButton{spacing:14px;}"));
    QHBoxLayout* header = UI::createHLayoutUniform(0, 0, nullptr);
    auto* zone = new QLabel(QStringLiteral("意向专区"), this);
    zone->setFixedWidth(130);
    header->addWidget(zone);
    header->addWidget(new QLabel(QStringLiteral("竞争激烈度"), this));
    header->addStretch();
    layout_->addLayout(header);

    ZovNetCallBack cb;
    // The ok flag is ignored: a failed or empty reply without "types" simply adds no rows.
    cb.callback = [this](bool, const QJsonObject& reply) { onTypesReply(reply); };
    // Rows appear only when the reply arrives, so until then the widget shows just its header.
    ZovApi::instanceFor(this)->getRecommendTypes(cb);
}

void UIRecoOptions::onTypesReply(const QJsonObject& reply) {
    if (!reply.contains(QStringLiteral("types")))
        return;
    const QJsonArray types = reply.value(QStringLiteral("types")).toArray();
    for (const QJsonValue& v : types) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toVariant().toInt();
        // Zones with an id of 2 or less get no row.
        if (id <= 2)
            continue;
        const double difficulty =
            o.value(QStringLiteral("difficultStart")).toVariant().toString().toDouble();
        addRow(id, o.value(QStringLiteral("name")).toVariant().toString(), difficulty);
    }
}

void UIRecoOptions::addRow(int id, const QString& name, double difficulty) {
    QHBoxLayout* row = UI::createHLayoutUniform(0, 0, nullptr);
    auto* radio = new QRadioButton(name, this);
    radio->setFixedWidth(130);
    radio->setProperty("id", id);
    group_->addButton(radio);
    row->addWidget(radio);
    QHBoxLayout* stars = UI::createHLayoutUniform(0, 2, nullptr);
    const publish_rules::Stars s = publish_rules::starsFor(difficulty);
    // The half star, if any, is the last one: 2.3 gives full stars at i = 0 and 1 and the half
    // star at i = 2.
    for (int i = 0; i < s.full + (s.half ? 1 : 0); ++i) {
        const bool half = i == s.full;
        auto* star = new ImageWidget(
            half ? QStringLiteral(":/rc/svgs/star-half.svg") : QStringLiteral(":/rc/svgs/star.svg"),
            this);
        star->setObjectName(half ? QStringLiteral("star-half") : QStringLiteral("star"));
        star->setFixedSize(18, 18);
        stars->addWidget(star);
    }
    row->addLayout(stars);
    row->addStretch();
    layout_->addLayout(row);
    rows_.append(radio);
    connect(radio, &QRadioButton::toggled, this, [this, radio, id](bool on) {
        if (!on)
            return;
        selectedId_ = id;
        selectedText_ = radio->text();
        Q_EMIT changed(id, selectedText_);
    });
    // Only the first row added is checked; its toggled sets selectedId_ and emits changed, so
    // later rows, and rows from a later reply, stay unchecked.
    if (selectedId_ == 0)
        radio->setChecked(true);
}

// ---- UIPager ----

UIPager::UIPager(QWidget* parent)
    : CustomWidget(parent),
      prev_(new QPushButton(QStringLiteral("上一页"), this)),
      next_(new QPushButton(QStringLiteral("下一页"), this)),
      end_(new QLabel(QStringLiteral("~没有更多数据了~"), this)) {
    QHBoxLayout* row = UI::createHLayoutUniform(0, 50, this);
    prev_->setObjectName(QStringLiteral("btn-nake"));
    next_->setObjectName(QStringLiteral("btn-nake"));
    end_->setObjectName(QStringLiteral("lb-12-4-9"));
    end_->hide();
    row->addStretch();
    row->addWidget(prev_);
    row->addWidget(next_);
    row->addWidget(end_);
    row->addStretch();
    connect(prev_, &QPushButton::clicked, this, &UIPager::prev);
    connect(next_, &QPushButton::clicked, this, &UIPager::next);
}

void UIPager::setState(bool hasPrev, bool hasNext) {
    prev_->setVisible(hasPrev);
    next_->setVisible(hasNext);
    // The end note shows only when there is neither a previous nor a next page.
    end_->setVisible(!hasPrev && !hasNext);
}
