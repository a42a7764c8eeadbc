/*
 * Implements the colour dialog's modes by building a content widget for each call, placing it in
 * the frameless frame with confirm and cancel buttons and running it modally. Outputs are written
 * only when the dialog is accepted. In the editor modes the ring holds the current colour: a box
 * edit or a swatch click computes a colour, pushes it to the ring, then rewrites every box and the
 * new swatch from the ring. The updating_ flag and blocked box signals keep those rewrites from
 * feeding back as edits. Group choosers list only user groups and report indices into the full
 * group list in settings.
 */
#include "ui/dialogs/ui_color_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/color_utils.h"
#include "foundation/setting.h"
#include "ui/kit/color_picker.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"

namespace {

const char kContentStyle[] =
    "QLineEdit{  padding-left:10px;  background:#FFFFFF;  border:1px solid #CCCCCC;  "
    "border-radius:4px;  font-family:SimSun;  font-size:12px;  font-weight:300;  "
    "color:#222222;}QLabel#delete-tip{  margin:0 21px;  font-family:Microsoft YaHei;  "
    "font-size:14px;  font-weight:400;  color:#222222;}";

const char kOldSwatchStyle[] =
    "background:%1;border:none;border-radius:0px;border-top-left-radius:4px;"
    "border-bottom-left-radius:4px;";
const char kNewSwatchStyle[] =
    "background:%1;border:none;border-radius:0px;border-top-right-radius:4px;"
    "border-bottom-right-radius:4px;";

// Both tables are indexed by Field, so their eleven entries must stay in the same order as the
// Field values and as the values array in refreshEditors.
const char* const kBoxNames[] = {"box-h",   "box-s", "box-v", "box-r", "box-g", "box-b",
                                 "box-hex", "box-c", "box-m", "box-y", "box-k"};
const char* const kLetters[] = {"H", "S", "V", "R", "G", "B", "#", "C", "M", "Y", "K"};

void setSwatch(QPushButton* swatch, const char* style, const QColor& color) {
    // The colour is stored on the button as an RGB value that the swatch click handler reads back;
    // the stylesheet only displays it.
    swatch->setProperty("color", uint(color.rgb()));
    swatch->setStyleSheet(QString::fromLatin1(style).arg(colorToHex(color)));
}

}  // namespace

UIColorDialog::UIColorDialog(QWidget* parent) : FramelessDialog(parent) {}

QWidget* UIColorDialog::makeContent() {
    auto* content = new CustomWidget(this);
    content->setStyleSheet(QLatin1String(kContentStyle));
    return content;
}

// exec blocks until the dialog closes; a result of 1 is QDialog::Accepted.
bool UIColorDialog::runFrame(const QString& title, QWidget* content) {
    setTitleBar(title, true, false);
    addContentWidget(content);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), false, false);
    exec();
    return result() == 1;
}

QComboBox* UIColorDialog::makeGroupChooser(QWidget* parent) {
    auto* chooser = new QComboBox(parent);
    chooser->setObjectName(QStringLiteral("group-chooser"));
    chooser->setFixedHeight(26);
    chooser->setView(new QListView(chooser));
    const QList<setting::ColorGroup*>& groups = Setting::instance()->colorPanel.groups;
    // Builtin groups are left out, and each item keeps its index in the full group list, not its
    // row in the chooser: with groups [builtin, A, builtin, B] the items are A with 1 and B with
    // 3.
    for (int i = 0; i < groups.size(); ++i) {
        if (!groups.at(i)->builtin) {
            chooser->addItem(groups.at(i)->name, i);
        }
    }
    return chooser;
}

bool UIColorDialog::execAsChooseColor(const QString& title, QColor& color) {
    QWidget* content = makeContent();
    auto* layout = UI::createVLayout(21, 0, 21, 0, 8, content);
    layout->addLayout(buildEditors(color));
    if (!runFrame(title, content)) {
        return false;
    }
    // On cancel the caller's colour is left untouched.
    color = picker_->color();
    return true;
}

bool UIColorDialog::execAsNewColor(QColor* color, int* groupIndex) {
    QWidget* content = makeContent();
    auto* layout = UI::createVLayout(21, 0, 21, 0, 8, content);
    // A null colour pointer starts the editor at black and skips the colour output.
    layout->addLayout(buildEditors(color ? *color : QColor(Qt::black)));
    auto* row = UI::createHLayoutUniform(0, 12, nullptr);
    row->addWidget(new QLabel(QStringLiteral("添加到"), content));
    QComboBox* chooser = makeGroupChooser(content);
    row->addWidget(chooser, 1);
    layout->addLayout(row);
    if (!runFrame(QStringLiteral("添加自定义颜色"), content)) {
        return false;
    }
    if (color) {
        *color = picker_->color();
    }
    // With no user groups the chooser is empty, currentData() is an invalid QVariant and toInt()
    // gives 0.
    if (groupIndex) {
        *groupIndex = chooser->currentData().toInt();
    }
    return true;
}

bool UIColorDialog::execAsAddColor(const QColor& color, int* groupIndex) {
    QWidget* content = makeContent();
    auto* layout = UI::createHLayout(21, 0, 21, 0, 16, content);
    // This mode has no editor, so picker_ stays null; the colour is shown only in a 60 by 60
    // swatch.
    auto* preview = new CustomWidget(content);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedSize(60, 60);
    preview->setStyleSheet(
        QStringLiteral("background:%1;border-radius:4px;border:1px solid rgba(0,0,0,0.26);")
            .arg(colorToHex(color)));
    layout->addWidget(preview, 0, Qt::AlignCenter);
    auto* column = UI::createVLayoutUniform(0, 8, nullptr);
    auto* row = UI::createHLayoutUniform(0, 12, nullptr);
    row->addWidget(new QLabel(QStringLiteral("添加到"), content));
    QComboBox* chooser = makeGroupChooser(content);
    row->addWidget(chooser, 1);
    column->addLayout(row);
    layout->addLayout(column);
    if (!runFrame(QStringLiteral("添加自定义颜色"), content)) {
        return false;
    }
    if (groupIndex) {
        *groupIndex = chooser->currentData().toInt();
    }
    return true;
}

bool UIColorDialog::execAsNewColorGroup(QString* name) {
    QWidget* content = makeContent();
    auto* layout = UI::createHLayout(21, 0, 21, 0, 12, content);
    layout->addWidget(new QLabel(QStringLiteral("名称"), content), 0, Qt::AlignCenter);
    auto* edit = new QLineEdit(content);
    edit->setObjectName(QStringLiteral("group-name"));
    edit->setFixedSize(315, 25);
    layout->addWidget(edit, 0, Qt::AlignCenter);
    if (!runFrame(QStringLiteral("新建自定义色卡"), content)) {
        return false;
    }
    // The name is returned as typed, even when it is empty.
    if (name) {
        *name = edit->text();
    }
    return true;
}

bool UIColorDialog::execAsDeleteColorGroup(const QString& name) {
    QWidget* content = makeContent();
    auto* layout = UI::createHLayoutUniform(0, 0, content);
    auto* tip = new QLabel(QStringLiteral("确定要删除色卡《%1》吗？").arg(name), content);
    tip->setObjectName(QStringLiteral("delete-tip"));
    // Plain text, so a group name is shown literally inside the question.
    tip->setTextFormat(Qt::PlainText);
    layout->addWidget(tip);
    return runFrame(QStringLiteral("删除色卡"), content);
}

QSpinBox* UIColorDialog::makeBox(Field field, int width, int maximum) {
    auto* box = new QSpinBox(this);
    // The object name and the slot in boxes_ both come from the field, which ties styling and
    // lookup to the same index.
    box->setObjectName(QLatin1String(kBoxNames[int(field)]));
    box->setRange(0, maximum);
    box->setFixedSize(width, 20);
    box->setAlignment(Qt::AlignHCenter);
    // A typed number counts when it is complete (Enter, leaving the box or
    // the arrow keys), not at every digit: each edit rewrites the box from
    // the colour it makes, which would cut a number short while typing.
    box->setKeyboardTracking(false);
    UI::instance()->disableWheel(box);
    boxes_[int(field)] = box;
    if (field == Field::C) {
        // Focus leaving the box also finishes editing; a number the user did
        // not change is no edit (it may be a truncation of the colour, which
        // would otherwise move the colour).
        connect(box, &QSpinBox::editingFinished, this, [this, box] {
            if (picker_ && box->value() != color_rules::numbersOf(picker_->color()).c) {
                onBoxChanged(Field::C, box->value());
            }
        });
    } else {
        // With keyboard tracking off, valueChanged fires once per finished edit, not at each
        // keystroke.
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, field](int v) { onBoxChanged(field, v); });
    }
    return box;
}

QLayout* UIColorDialog::buildEditors(const QColor& color) {
    auto* top = UI::createHLayout(0, 0, 0, 10, 0, nullptr);
    picker_ = new ColorPicker(nullptr);
    picker_->setFixedSize(175, 175);
    top->addWidget(picker_);
    // Moving the ring's colour goes through showColor, so the boxes and the new swatch follow it.
    connect(picker_, &ColorPicker::colorChanged, this, [this](QColor c) { showColor(c); });

    // A left-aligned row is label, box, stretch; otherwise a stretch comes first and pushes label
    // and box right. For example, H gives label, box, stretch and R gives stretch, label, box. The
    // hex row keeps its label at natural width and gets no trailing stretch.
    auto row = [this](Field field, int width, int maximum, bool leftAligned, bool leadingStretch) {
        auto* line = UI::createHLayoutUniform(0, 0, nullptr);
        auto* label = new QLabel(QLatin1String(kLetters[int(field)]), this);
        if (field != Field::Hex) {
            label->setFixedWidth(15);
        }
        QSpinBox* box = makeBox(field, width, maximum);
        if (!leftAligned || leadingStretch) {
            line->addStretch(1);
        }
        line->addWidget(label);
        line->addWidget(box);
        if (leftAligned && field != Field::Hex) {
            line->addStretch(1);
        }
        return line;
    };

    auto* first = UI::createVLayout(20, 0, 0, 10, 6, nullptr);
    first->addLayout(row(Field::H, 35, 359, true, false));
    first->addLayout(row(Field::S, 35, 100, true, false));
    first->addLayout(row(Field::V, 35, 100, true, false));
    first->addSpacing(10);
    first->addLayout(row(Field::Hex, 60, 0xFFFFFF, true, false));
    // Set after makeBox has stored the box; with the 0xFFFFFF maximum the box shows RGB as up to
    // six hex digits, so 16744448 reads FF8000.
    boxes_[int(Field::Hex)]->setDisplayIntegerBase(16);
    first->addStretch(1);
    auto* swatches = UI::createHLayoutUniform(0, 0, nullptr);
    oldSwatch_ = new QPushButton(this);
    oldSwatch_->setObjectName(QStringLiteral("old-color"));
    newSwatch_ = new QPushButton(this);
    newSwatch_->setObjectName(QStringLiteral("new-color"));
    // Clicking a swatch brings back the colour stored on it: the old swatch holds the starting
    // colour and the new swatch the last shown colour.
    for (QPushButton* swatch : {oldSwatch_, newSwatch_}) {
        swatch->setFixedSize(30, 30);
        swatch->setAutoDefault(false);
        connect(swatch, &QPushButton::clicked, this, [this, swatch] {
            showColor(QColor::fromRgb(QRgb(swatch->property("color").toUInt())));
        });
    }
    swatches->addStretch(1);
    swatches->addWidget(oldSwatch_);
    swatches->addWidget(newSwatch_);
    swatches->addStretch(1);
    first->addLayout(swatches);
    top->addLayout(first);
    top->addStretch(1);

    auto* second = UI::createVLayout(20, 0, 0, 10, 6, nullptr);
    second->addLayout(row(Field::R, 35, 255, false, false));
    second->addLayout(row(Field::G, 35, 255, false, false));
    second->addLayout(row(Field::B, 35, 255, false, false));
    second->addStretch(1);
    second->addLayout(row(Field::C, 35, 100, false, false));
    second->addLayout(row(Field::M, 35, 100, false, true));
    second->addLayout(row(Field::Y, 35, 100, false, false));
    second->addLayout(row(Field::K, 35, 100, false, false));
    top->addLayout(second);

    // The starting colour is loaded with the flag raised so that filling the boxes is not taken as
    // an edit. The old swatch is set only here and keeps that colour for the dialog's life.
    updating_ = true;
    picker_->setColor(color);
    refreshEditors();
    updating_ = false;
    setSwatch(oldSwatch_, kOldSwatchStyle, color);
    return top;
}

void UIColorDialog::refreshEditors() {
    // All eleven values come from one conversion of the ring's colour, so the boxes always agree
    // with one another.
    const QColor c = picker_->color();
    const color_rules::Numbers n = color_rules::numbersOf(c);
    const int values[] = {n.h, n.s, n.v, n.r, n.g, n.b, n.hex, n.c, n.m, n.y, n.k};
    for (int i = 0; i < 11; ++i) {
        const QSignalBlocker blocker(boxes_[i]);
        boxes_[i]->setValue(values[i]);
    }
    setSwatch(newSwatch_, kNewSwatchStyle, c);
}

void UIColorDialog::showColor(const QColor& color) {
    updating_ = true;
    picker_->setColor(color);
    refreshEditors();
    updating_ = false;
}

// Edits that arrive during a programmatic update are dropped. Otherwise the new colour is computed
// from the ring's current colour and the edited field, then shown everywhere, which also rewrites
// the edited box with the value that colour produces.
void UIColorDialog::onBoxChanged(Field field, int value) {
    if (updating_) {
        return;
    }
    showColor(color_rules::edited(picker_->color(), field, value));
}
