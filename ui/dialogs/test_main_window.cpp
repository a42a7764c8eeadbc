/*
 * Builds a developer window of buttons and two sliders, placed by pixel in columns at x = 0, 150
 * and 300 with rows 30 pixels apart, each wired to one operation of the attached canvas widget.
 * Canvas actions read the QPointer canvas_ at click time, so a canvas attached later with
 * setCanvas is picked up and a destroyed one turns the actions into no-ops. Filter buttons build a
 * fresh parameter message on each click and pass it to preview, which starts the filter on the
 * layer that currentLayerOf gives for localMemberKey. preview keeps the message alive until the
 * next preview replaces it. The filter slider re-runs previews with its value, and the rotation
 * slider sets the canvas rotation directly.
 */
#include "ui/dialogs/test_main_window.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <memory>

#include "engine/canvas/widget/core_function_widget.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "ui/kit/file_chooser.h"

namespace {

// The canvas keeps the parameter record for the running preview; the
// records live as long as the window's process does not need them back, so
// each preview's record is kept until the next preview of any filter.
std::unique_ptr<google::protobuf::Message>& lastRecord() {
    // Function-local static, created on first use; assigning a new record destroys the previous
    // one, and the last one lives until static destruction at process exit.
    static std::unique_ptr<google::protobuf::Message> record;
    return record;
}

void preview(CoreFunctionWidget* canvas, int type, google::protobuf::Message* params) {
    // Ownership is taken before the null check, so the message is deleted on return when there is
    // no canvas.
    std::unique_ptr<google::protobuf::Message> owned(params);
    if (!canvas)
        return;
    // The canvas receives only a raw pointer; ownership stays in this function until the record is
    // moved into the static.
    canvas->startFilterPreview(canvas->currentLayerOf(canvas->localMemberKey()), type, params);
    // Keep the record alive while the preview may still read it.
    lastRecord() = std::move(owned);
}

}  // namespace

TestMainWindow::TestMainWindow(QWidget* parent) : QDialog(parent) {
    // Closing the window destroys it, along with every child button, label and slider.
    setAttribute(Qt::WA_DeleteOnClose);
    // Wraps an action on the canvas as a clicked slot; the check runs at each click against the
    // QPointer, which Qt clears when the canvas widget is destroyed, so an action never reaches a
    // deleted or missing canvas.
    auto canvasDo = [this](auto fn) {
        return [this, fn](bool) {
            if (canvas_)
                fn(canvas_.data());
        };
    };
    auto noop = [](bool) {};

    // Column x = 0.
    QPushButton* b = nullptr;
    b = addButton(QStringLiteral("新建草稿"), 0, 0);
    // Each button is its own context object, so its connection is removed when the button is
    // destroyed.
    connect(b, &QPushButton::clicked, b, noop);
    b = addButton(QStringLiteral("保存草稿"), 0, 30);
    connect(b, &QPushButton::clicked, b, noop);
    b = addButton(QStringLiteral("打开草稿"), 0, 60);
    connect(b, &QPushButton::clicked, b, [this](bool) {
        FileChooser::instance()->openFileNames(this, QStringLiteral("打开作品文件（*.zov）"),
                                               QString(), QStringLiteral("作品文件(*.zov)"));
    });
    b = addButton(QStringLiteral("清空画布"), 0, 90);
    connect(b, &QPushButton::clicked, b, canvasDo([](CoreFunctionWidget* c) {
                // The key is read once, so the layer lookup and the clear both use the same
                // member.
                const int key = c->localMemberKey();
                c->clearLayer(key, 0, 0, c->currentLayerOf(key), false, false);
                qDebug() << "clear canvas click";
            }));
    b = addButton(QStringLiteral("回退"), 0, 120);
    connect(b, &QPushButton::clicked, b, canvasDo([](CoreFunctionWidget* c) {
                c->undo(0, false, false);
                qDebug() << "undo btn click";
            }));
    b = addButton(QStringLiteral("重做"), 0, 150);
    connect(b, &QPushButton::clicked, b, canvasDo([](CoreFunctionWidget* c) {
                c->redo(0, false, false);
                qDebug() << "redo btn click";
            }));
    for (const auto& flip : {std::make_pair(QStringLiteral("水平翻转画布"), 180),
                             std::make_pair(QStringLiteral("垂直翻转画布"), 210)}) {
        b = addButton(flip.first, 0, flip.second);
        connect(b, &QPushButton::clicked, b, [](bool) { qDebug() << "flip btn click"; });
    }
    // Label and y pairs, one 30-pixel row each, from 240 to 420.
    const QList<QPair<QString, int>> idle = {
        {QStringLiteral("红色画笔"), 240},   {QStringLiteral("蓝色画笔"), 270},
        {QStringLiteral("15像素笔刷"), 300}, {QStringLiteral("30像素笔刷"), 330},
        {QStringLiteral("添加图层"), 360},   {QStringLiteral("删除图层"), 390},
        {QStringLiteral("图层缩略图"), 420}};
    for (const auto& item : idle) {
        b = addButton(item.first, 0, item.second);
        connect(b, &QPushButton::clicked, b, noop);
    }
    // The 200 by 200 label fills y = 450 to 650, just below the last idle button (420 plus a
    // 30-pixel row), which is why the mode buttons resume at 680.
    thumbnail_ = new QLabel(this);
    thumbnail_->resize(200, 200);
    thumbnail_->move(0, 450);
    thumbnail_->setStyleSheet(QStringLiteral("QLabel{background:rgb(255, 255, 255);}"));

    // Captures by reference, so it is only valid inside the constructor; the slot it connects
    // captures the mode by value, so each button keeps its own DrawLine value after the
    // constructor returns.
    auto modeButton = [&](const QString& text, int x, int y, int mode) {
        QPushButton* mb = addButton(text, x, y);
        connect(mb, &QPushButton::clicked, mb,
                canvasDo([mode](CoreFunctionWidget* c) { c->setWorkMode(mode); }));
    };
    modeButton(QStringLiteral("实心柳叶笔"), 0, 680, DrawLine::SALIXLEAF_SOLID);
    modeButton(QStringLiteral("空心柳叶笔"), 0, 710, DrawLine::SALIXLEAF);
    modeButton(QStringLiteral("直线"), 0, 740, DrawLine::LINE);
    modeButton(QStringLiteral("圆形"), 0, 770, DrawLine::ELLIPSE);

    // Column x = 150.
    modeButton(QStringLiteral("矩形"), 150, 0, DrawLine::RECTANGLE);
    // make runs at every click, so each preview gets a newly allocated message that preview then
    // owns; the parameters are the same fixed values on every click.
    auto filterButton = [&](const QString& text, int y, int type,
                            std::function<google::protobuf::Message*()> make) {
        QPushButton* fb = addButton(text, 150, y);
        connect(fb, &QPushButton::clicked, fb,
                [this, type, make](bool) { preview(canvas_.data(), type, make()); });
        return fb;
    };
    filterButton(QStringLiteral("色相/饱和度/明度/对比度"), 30, FilterAction::ColorElements, [] {
        auto* p = new FilterAction_ColorElementsParams();
        p->set_hue(3.0f);
        p->set_brightness(0.0f);
        p->set_saturation(1.0f);
        p->set_contrast(1.0f);
        return p;
    });
    filterButton(QStringLiteral("亮度转透明度"), 60, FilterAction::BRIGHT_TO_TRANS,
                 [] { return new FilterAction_NoneParams(); });
    filterButton(QStringLiteral("高斯模糊"), 90, FilterAction::GAUSSIAN_BLUR, [] {
        auto* p = new FilterAction_GaussianBlurParams();
        p->set_blurstep(7);
        p->set_blursize(1);
        return p;
    });
    filterButton(QStringLiteral("网格/线稿"), 120, FilterAction::Grid, [] {
        auto* p = new FilterAction_GridParams();
        p->set_getline(false);
        p->set_edgew(2.0f);
        p->set_griddist(40.0f);
        p->set_colorgrid(false);
        return p;
    });
    filterButton(QStringLiteral("颗粒"), 150, FilterAction::Grain, [] {
        auto* p = new FilterAction_GrainParams();
        p->set_strength(60.0f);
        return p;
    });
    filterButton(QStringLiteral("发光"), 180, FilterAction::Bloom, [] {
        auto* p = new FilterAction_BloomParams();
        p->set_spreadten(10);
        p->set_lighten(1.0f);
        return p;
    });
    filterButton(QStringLiteral("马赛克"), 210, FilterAction::MOSAIC, [] {
        auto* p = new FilterAction_MosaicParams();
        p->set_size(10);
        return p;
    });
    filterButton(QStringLiteral("反相"), 240, FilterAction::OPPOSITION,
                 [] { return new FilterAction_NoneParams(); });
    filterButton(QStringLiteral("锐化"), 270, FilterAction::SHARPEN, [] {
        auto* p = new FilterAction_SharpenParams();
        p->set_sharpness(2.0f);
        return p;
    });

    // Maps the slider value to a strength in hundredths: the default 1500 gives 15.0 and the
    // maximum 2000 gives 20.0, while the centre stays at 0.5, 0.5.
    auto dispersion = [](int v) {
        auto* p = new FilterAction_DispersionParams();
        p->set_strength(float(v) / 100.0f);
        p->set_centerx(0.5f);
        p->set_centery(0.5f);
        return static_cast<google::protobuf::Message*>(p);
    };
    // Shared builder for the filters that take one strength; its callers divide by ten, so the oil
    // default 25 gives 2.5 and the emboss default 20 gives 2.0.
    auto simple = [](float strength) {
        auto* p = new FilterAction_SimpleParams();
        p->set_strength(strength);
        return static_cast<google::protobuf::Message*>(p);
    };
    // One slider-driven filter: its button row, its filter type, the slider maximum to switch to,
    // the starting value, and the builder that turns a slider value into parameters.
    struct SliderFilter {
        QString text;
        int y;
        int type;
        int max;
        int value;
        std::function<google::protobuf::Message*(int)> make;
    };
    const QList<SliderFilter> sliderFilters = {
        {QStringLiteral("色散"), 300, FilterAction::DISPERSION, 2000, 1500, dispersion},
        {QStringLiteral("油画"), 330, FilterAction::OIL, 100, 25,
         [simple](int v) { return simple(float(v) / 10.0f); }},
        {QStringLiteral("浮雕"), 360, FilterAction::EMBOSS, 50, 20,
         [simple](int v) { return simple(float(v) / 10.0f); }},
    };
    filterSlider_ = new QSlider(this);
    // Initial range only; each slider filter button replaces the maximum with its own.
    filterSlider_->setRange(0, 100);
    filterSlider_->move(150, 390);
    for (const SliderFilter& f : sliderFilters) {
        QPushButton* fb = addButton(f.text, 150, f.y);
        connect(fb, &QPushButton::clicked, fb, [this, f](bool) {
            // The button previews with the filter's starting value before the slider is retuned.
            preview(canvas_.data(), f.type, f.make(f.value));
            // Every click adds a handler: the slider then drives every filter
            // clicked so far, in the order of the clicks.
            connect(filterSlider_, &QSlider::valueChanged, filterSlider_,
                    [this, f](int v) { preview(canvas_.data(), f.type, f.make(v)); });
            filterSlider_->setMinimum(0);
            // The maximum is set before the value. Under the initial range of 0 to 100, the
            // dispersion default of 1500 would be clamped to 100, previewing strength 1.0 instead
            // of 15.0. setValue emits valueChanged only when the value actually changes, and that
            // signal reruns the connected previews.
            filterSlider_->setMaximum(f.max);
            filterSlider_->setValue(f.value);
        });
    }
    b = addButton(QStringLiteral("取消滤镜"), 150, 480);
    // Both buttons end the running preview through finishFilter, differing only in the two flags
    // passed.
    connect(b, &QPushButton::clicked, b,
            canvasDo([](CoreFunctionWidget* c) { c->finishFilter(false, false); }));
    b = addButton(QStringLiteral("确认滤镜"), 150, 510);
    connect(b, &QPushButton::clicked, b,
            canvasDo([](CoreFunctionWidget* c) { c->finishFilter(true, true); }));
    b = addButton(QStringLiteral("设为移动画布状态"), 150, 540);
    connect(b, &QPushButton::clicked, b, noop);
    b = addButton(QStringLiteral("设为旋转画布状态"), 150, 570);
    connect(b, &QPushButton::clicked, b,
            canvasDo([](CoreFunctionWidget* c) { c->beginRotateCanvas(false); }));
    b = addButton(QStringLiteral("设为取色状态"), 150, 600);
    connect(b, &QPushButton::clicked, b,
            canvasDo([](CoreFunctionWidget* c) { c->beginPickColor(); }));
    b = addButton(QStringLiteral("设为绘画状态"), 150, 630);
    connect(b, &QPushButton::clicked, b,
            canvasDo([](CoreFunctionWidget* c) { c->endPickColor(); }));
    rotationSlider_ = new QSlider(this);
    rotationSlider_->setRange(0, 360);
    rotationSlider_->move(150, 660);
    connect(rotationSlider_, &QSlider::valueChanged, rotationSlider_, [this](int v) {
        if (canvas_)
            canvas_->setRotation(float(v));
    });
    modeButton(QStringLiteral("油漆桶"), 150, 750, DrawLine::PAINT_POT);
    b = addButton(QStringLiteral("放大画布(+)"), 150, 780);
    connect(b, &QPushButton::clicked, b,
            canvasDo([](CoreFunctionWidget* c) { c->zoomStep(true); }));
    b = addButton(QStringLiteral("缩小画布(-)"), 150, 810);
    connect(b, &QPushButton::clicked, b,
            canvasDo([](CoreFunctionWidget* c) { c->zoomStep(false); }));
    const QList<QPair<QString, int>> views = {{QStringLiteral("100%显示"), 1},
                                              {QStringLiteral("适合屏幕"), 2},
                                              {QStringLiteral("填充屏幕"), 3}};
    // Rows at 840, 870 and 900; each button passes its view mode (1, 2 or 3), captured by value
    // per iteration, to resetView.
    int y = 840;
    for (const auto& view : views) {
        b = addButton(view.first, 150, y);
        const int mode = view.second;
        connect(b, &QPushButton::clicked, b,
                canvasDo([mode](CoreFunctionWidget* c) { c->resetView(mode); }));
        y += 30;
    }

    // Column x = 300.
    b = addButton(QStringLiteral("切换成笔刷"), 300, 0);
    connect(b, &QPushButton::clicked, b, noop);
    b = addButton(QStringLiteral("切换成橡皮擦"), 300, 30);
    connect(b, &QPushButton::clicked, b, noop);
}

// Buttons are children of the dialog, so Qt deletes them with it; with no layout, move sets
// absolute pixel positions.
QPushButton* TestMainWindow::addButton(const QString& text, int x, int y) {
    auto* button = new QPushButton(this);
    button->setText(text);
    button->move(x, y);
    return button;
}

QPushButton* TestMainWindow::button(const QString& text) const {
    // Searches all descendant buttons recursively and compares the whole text exactly; returns the
    // first match in Qt's child order, or null when no button has that text.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

void TestMainWindow::closeEvent(QCloseEvent*) {
    // Accepted as it comes: the window closes (and is deleted) without
    // being rejected.
}

OptUi::OptUi(QWidget* parent) : QWidget(parent) {}
