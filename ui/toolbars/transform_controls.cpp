/*
 * Builds the controls shared by the transform bars into a row that the caller supplies. Each
 * control is a button or a RadioGroup, and its signal is connected with `owner` as context, so the
 * connections end when `owner` is destroyed. A click looks up the current EngineWork through
 * BarWorkLink at that moment and forwards the choice to it. When no work is current, a click does
 * nothing.
 */
#include "ui/toolbars/transform_controls.h"

#include <QBoxLayout>
#include <QPushButton>

#include "engine/api/work/engine_work.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/toolbar.h"

namespace transform_controls {

namespace {

// The work is looked up again on every click and never stored, so each control acts on whichever
// work is current at that time. The result is null when there is none, and every caller checks for
// that.
EngineWork* work() {
    return BarWorkLink::instance()->currentWork();
}

// Each group button gets a fixed height of 26 and an 18x18 icon; only the width varies between
// callers. NoFocus keeps a click from moving keyboard focus onto the button.
QPushButton* groupButton(const char* objectName, int width) {
    auto* b = new QPushButton();
    b->setObjectName(QString::fromLatin1(objectName));
    b->setFixedSize(width, 26);
    b->setIconSize(QSize(18, 18));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

void addFlipButtons(QBoxLayout* row, QObject* owner) {
    QPushButton* h = Toolbar::createButton(QStringLiteral("水平翻转"),
                                           QStringLiteral(":/rc/svgs/shuipingfanzhuan.svg"));
    h->setObjectName(QStringLiteral("btn-normal"));
    h->setFixedSize(92, 26);
    h->setFocusPolicy(Qt::NoFocus);
    QPushButton* v = Toolbar::createButton(QStringLiteral("垂直翻转"),
                                           QStringLiteral(":/rc/svgs/chuizhifanzhuan.svg"));
    v->setObjectName(QStringLiteral("btn-normal"));
    v->setFixedSize(80, 26);
    v->setFocusPolicy(Qt::NoFocus);
    // The horizontal button passes true and the vertical one passes false; this is the only
    // difference between the two lambdas.
    QObject::connect(h, &QPushButton::clicked, owner, [] {
        if (EngineWork* w = work()) {
            w->flipTransform(true);
        }
    });
    QObject::connect(v, &QPushButton::clicked, owner, [] {
        if (EngineWork* w = work()) {
            w->flipTransform(false);
        }
    });
    row->addWidget(h);
    row->addSpacing(7);
    row->addWidget(v);
}

RadioGroup* addDeformationChoice(QBoxLayout* row, QObject* owner) {
    struct Mode {
        const char* text;
        const char* name;
        const char* icon;
    };
    static const Mode kModes[] = {
        {"标准", "btn-group-left", "biaozhun"},
        {"自由", "btn-group-middle", "ziyou"},
        {"扭曲", "btn-group-middle", "niuqu"},
        {"变形", "btn-group-right", "bianxing"},
    };
    auto* group = new RadioGroup(owner, false);
    // Only the first mode is added as checked, so the group starts at index 0.
    bool first = true;
    for (const Mode& m : kModes) {
        QPushButton* b = groupButton(m.name, 70);
        // Each mode has a plain icon and a variant whose name ends in "#ffffff". For example,
        // "ziyou" gives ":/rc/svgs/ziyou.svg" and ":/rc/svgs/ziyou#ffffff.svg".
        const QString icon = QStringLiteral(":/rc/svgs/%1.svg").arg(QLatin1String(m.icon));
        const QString white = QStringLiteral(":/rc/svgs/%1#ffffff.svg").arg(QLatin1String(m.icon));
        group->addButton(b, QString::fromUtf8(m.text), icon, QString(), white, first);
        row->addWidget(b);
        first = false;
    }
    // The index is the button's position in kModes (0 to 3), and it is passed to the engine
    // unchanged as the deformation mode.
    QObject::connect(group, &RadioGroup::oneChecked, owner, [](int index) {
        if (EngineWork* w = work()) {
            w->setDeformationMode(index);
        }
    });
    return group;
}

RadioGroup* addPlaceChoice(QBoxLayout* row, QObject* owner, const std::function<void()>* refused) {
    auto* group = new RadioGroup(owner, false);
    QPushButton* current = groupButton("btn-group-left", 75);
    QPushButton* fresh = groupButton("btn-group-right", 70);
    group->addButton(current, QStringLiteral("当前图层"), QString(), QString(), QString(), true);
    group->addButton(fresh, QStringLiteral("新的图层"), QString(), QString(), QString(), false);
    row->addWidget(current);
    row->addWidget(fresh);
    // The lambda copies the pointer, not the std::function it points to. The caller's function
    // therefore has to outlive `owner`, or a later click would hand the engine a dangling pointer.
    QObject::connect(group, &RadioGroup::oneChecked, owner, [refused](int index) {
        if (EngineWork* w = work()) {
            // Index 1 is the second button added, so only that button asks for a new layer.
            w->setPlaceOnNewLayer(index == 1, refused);
        }
    });
    return group;
}

QWidget* divider() {
    CustomWidget* line = CustomWidget::createNamed(QStringLiteral("line"));
    line->setFixedSize(1, 20);
    return line;
}

QPushButton* iconButton(const QString& icon) {
    QPushButton* b = Toolbar::createButton(QString(), icon);
    b->setObjectName(QStringLiteral("btn-normal"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace transform_controls
