/*
 * Builds a drop-down menu whose only action is a widget page showing twenty picture items in a
 * scrolling flow layout: either the built-in shapes, or the built-in textures with captions.
 * Picture paths are built from the icons folder in the run-time settings, and each item keeps its
 * path in an "img" property. Checking an item unchecks the previous one and emits checked with the
 * path. On the shape page the add button asks the installed membership check, then either lets the
 * user pick an image file, which is emitted as not built in, or shows a message box.
 */
#include "ui/panels/brush/ui_pen_shape.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "foundation/setting.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/file_chooser.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/brush/ui_pen_shape_item.h"

namespace {

// Both pages hold this many pictures, numbered 1 to kPictures.
constexpr int kPictures = 20;

const char* const kPageStyle =
    "#add-btn{    background: #FFFFFF;    border: 1px solid #C5C6C7;    border-radius: 13px;    "
    "font-size:12px;    font-family:SimSun;    font-weight:400;    color:#222222;}"
    "UIPenShapeItem{    background:transparent;}"
    "#img{    background:#FCFCFC;    border:1px solid #E3E3E6;    border-radius:0px;}"
    "#img:checked{    background:#FCFCFC;    border-radius:0px;    border:1px solid #297CFF;}";

std::function<bool()>& membershipCheck() {
    // A function-local static shared by every UIPenShape; it stays empty until setMembershipCheck
    // installs a function.
    static std::function<bool()> check;
    return check;
}

QString iconsDir() {
    return Setting::instance()->runTime.iconsDir;
}

}  // namespace

UIPenShape::UIPenShape(bool shapes, QWidget* parent) : CustomMenu(kWidgetHolder, parent) {
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(createPage(shapes));
    addAction(action);
}

QString UIPenShape::shapeFile(int n) {
    // n = 3 gives "<icons folder>/shape/3.png"; n is not range-checked here.
    return QStringLiteral("%1/shape/%2.png").arg(iconsDir()).arg(n);
}

QString UIPenShape::textureFile(int n) {
    return QStringLiteral("%1/texture/%2.jpg").arg(iconsDir()).arg(n);
}

QString UIPenShape::textureName(int n) {
    static const char* const names[kPictures] = {
        "大理石", "大理石2", "海洋", "金箔", "金属", "枯木", "麻布", "煤炭", "墨水", "木纹",
        "皮革",   "沙纸",    "石膏", "树皮", "碎石", "污渍", "锈迹", "颜料", "油彩", "砖"};
    // Pictures number from 1, hence n - 1; any n outside 1 to 20 gives an empty name instead of
    // reading past the table.
    return n >= 1 && n <= kPictures ? QString::fromUtf8(names[n - 1]) : QString();
}

void UIPenShape::setMembershipCheck(std::function<bool()> check) {
    membershipCheck() = std::move(check);
}

QWidget* UIPenShape::createPage(bool shapes) {
    // The page starts without a parent; setDefaultWidget hands it to the action, which then owns
    // it.
    auto* page = new CustomWidget;
    page->setStyleSheet(QLatin1String(kPageStyle));
    page->setFixedSize(528, 340);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(17, 0, 0, 8);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 12, 17, 12);
    header->setSpacing(0);
    auto* title = new QLabel(shapes ? QStringLiteral("笔刷形状") : QStringLiteral("笔刷纹理"));
    title->setObjectName(QStringLiteral("lb-14-4-2"));
    header->addWidget(title);
    header->addStretch();
    if (shapes) {
        auto* add = new QPushButton(QStringLiteral("添加"));
        add->setObjectName(QStringLiteral("add-btn"));
        add->setFixedSize(66, 26);
        connect(add, &QPushButton::clicked, this, &UIPenShape::onAddShape);
        header->addWidget(add);
    }
    layout->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new CustomWidget;
    content->setObjectName(QStringLiteral("scroll-content-wg"));
    // 60 px pictures 2 px apart in the page's 511 px: eight to a row.
    auto* flow = new FlowLayout(content, 0, 2, 2);
    for (int n = 1; n <= kPictures; ++n) {
        const QString path = shapes ? shapeFile(n) : textureFile(n);
        // Shape items get an empty caption and textures get their name.
        auto* item = new UIPenShapeItem(path, shapes ? QString() : textureName(n), true);
        // The path travels with the item as a property so onOneItemChecked can read it back from
        // the sender.
        item->setProperty("img", path);
        flow->addWidget(item);
        connect(item, &UIPenShapeItem::checked, this, &UIPenShape::onOneItemChecked);
        items_.append(item);
    }
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    return page;
}

void UIPenShape::onOneItemChecked(UIPenShapeItem* item) {
    // Only one item stays checked: the previous one is cleared only when it is a different item
    // and still checked.
    if (currentItem_ && currentItem_ != item && currentItem_->isChecked()) {
        currentItem_->setChecked(false);
    }
    currentItem_ = item;
    Q_EMIT checked(item->property("img").toString(), item->isBuildIn());
}

void UIPenShape::onAddShape() {
    // An empty check counts as not a member, so no file dialog opens until a check is installed.
    const bool member = membershipCheck() && membershipCheck()();
    if (member) {
        const QString file =
            FileChooser::instance()->openFileName(this, QStringLiteral("导入形状图片"), QString(),
                                                  QStringLiteral("图片(*.jpg *.jpeg *.png)"));
        // An empty file name, as from a cancelled chooser, emits nothing.
        if (!file.isEmpty()) {
            // false marks an imported picture, unlike the built-in items created with true.
            Q_EMIT checked(file, false);
        }
        return;
    }
    // Non-members get a modal notice instead of the file chooser.
    ZovMessageBox box(QStringLiteral("自定义形状暂时只对会员开放，请下载墨图岛手机App开通会员"),
                      QStringLiteral("提示"), false);
    box.setOkText(QStringLiteral("知道了"));
    box.exec();
}
