/*
 * Shows the parameter window for one filter and drives the open work's preview from it. run()
 * checks that a work is open and that no animation is playing, then builds a page chosen by type.
 * After exec it applies or cancels the filter on whatever work is current at that moment. Each
 * build function sends the page's starting values at once to begin the preview. It keeps the
 * parameters in a shared_ptr that every row's lambda captures; a lambda updates one field and
 * sends the whole set again. Types 0 and 7 take no parameters: their filter starts with no rows,
 * and the window only confirms or cancels it.
 */
#include "ui/dialogs/ui_filter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListView>
#include <QVBoxLayout>
#include <memory>

#include "engine/api/work/engine_work.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "foundation/setting.h"
#include "ui/dialogs/filter_rules.h"
#include "ui/dialogs/ui_filter_slider_item.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/frameless_dialog.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_message_box.h"

namespace {

// The work is fetched anew at every use: it may have closed meanwhile.
EngineWork* work() {
    return WorkHost::instance()->currentWork();
}

// Shows text modally; run() uses it to explain why no window opens.
void notice(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("提示"), false);
    box.exec();
}

// Sends one page's single value in that page's form.
void sendSingle(int type, float v) {
    // Every type that run() hands to buildSingleRow has a case here. Types 1, 4, 6 and 8 pass the
    // value through filter_rules::wholeValue, while 9, 10 and 11 pass it unchanged. When no work
    // is open, nothing is sent.
    EngineWork* w = work();
    if (!w) {
        return;
    }
    switch (type) {
        case 1:
            w->filterGaussianBlur(1, filter_rules::wholeValue(v));
            break;
        case 4:
            w->filterGrain(float(filter_rules::wholeValue(v)));
            break;
        case 6:
            w->filterMosaic(filter_rules::wholeValue(v));
            break;
        case 8:
            w->filterSharpen(float(filter_rules::wholeValue(v)));
            break;
        case 9:
            w->filterDispersion(v, 0.5f, 0.5f);
            break;
        case 10:
            w->filterOil(v);
            break;
        case 11:
            w->filterEmboss(v);
            break;
        default:
            break;
    }
}

// Picks the gradient form when the page row lists colours; the object name carries the row's index
// within its page.
UIFilterSliderItem* makeRow(const filter_rules::Row& r, int index) {
    auto* item = new UIFilterSliderItem;
    item->setObjectName(QStringLiteral("row-%1").arg(index));
    if (r.colors.isEmpty()) {
        item->init(r.label, r.minimum, r.maximum, r.value, r.stepsPerUnit);
    } else {
        item->initWithColors(r.label, r.colors, r.minimum, r.maximum, r.value, r.stepsPerUnit);
    }
    return item;
}

}  // namespace

void UIFilterDialog::run(int type) {
    // An out-of-range type returns silently, before any notice or preview.
    if (type < 0 || type >= filter_rules::kPageCount) {
        return;
    }
    if (!work()) {
        notice(QStringLiteral("当前没有打开的作品文件！"));
        return;
    }
    Setting* settings = Setting::instance();
    // Refused only when the animation panel is shown and an animation is playing; either flag
    // alone lets the filter through.
    if (settings->menu.animationShown && settings->runTime.isAnimationPlaying) {
        notice(QStringLiteral("请先停止播放动画！"));
        return;
    }
    FramelessDialog dialog;
    dialog.setObjectName(QStringLiteral("filter-dialog"));
    dialog.setTitleBar(filter_rules::page(type).title, false, true);
    // Types 0 and 7 start their filter here with no rows; types 2, 3, 5 and 12 have their own
    // pages; every other valid type gets a single slider.
    switch (type) {
        case 0:
            work()->filterBrightToTrans();
            break;
        case 7:
            work()->filterOpposition();
            break;
        case 2:
            buildColorElements(&dialog);
            break;
        case 3:
            buildGrid(&dialog);
            break;
        case 5:
            buildBloom(&dialog);
            break;
        case 12:
            buildColorBalance(&dialog);
            break;
        default:
            buildSingleRow(&dialog, type);
            break;
    }
    dialog.setButtons(QStringLiteral("确定"), QStringLiteral("取消"), false, false);
    const int result = dialog.exec();
    // The work is looked up again after exec: if it closed while the window was open, there is
    // nothing to apply or cancel. Every result other than Accepted, including closing the window,
    // cancels the preview.
    if (EngineWork* w = work()) {
        if (result == QDialog::Accepted) {
            w->applyFilter();
        } else {
            w->cancelFilter();
        }
    }
}

void UIFilterDialog::buildSingleRow(FramelessDialog* dialog, int type) {
    const filter_rules::Row& r = filter_rules::page(type).rows.first();
    // The row emits its starting value while it is being built, before the connect below exists,
    // so the preview is started here with the page default instead.
    sendSingle(type, r.value);
    UIFilterSliderItem* row = makeRow(r, 0);
    connect(row, &UIFilterSliderItem::sliderChanged, this,
            [type](float v) { sendSingle(type, v); });
    dialog->addContentWidget(row);
}

void UIFilterDialog::buildColorElements(FramelessDialog* dialog) {
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, nullptr);
    dialog->addContentLayout(layout);
    // Hue, saturation, brightness, contrast: the rows' order.
    auto values = std::make_shared<std::array<float, 4>>(std::array<float, 4>{0, 1, 0, 1});
    // Sends all four values on every change, so the engine always gets the whole set and not just
    // the row that moved.
    auto send = [values] {
        if (EngineWork* w = work()) {
            const auto& v = *values;
            w->filterColorElements(v[0], v[2], v[1], v[3]);
        }
    };
    send();
    const filter_rules::Page& page = filter_rules::page(2);
    for (int i = 0; i < page.rows.size(); ++i) {
        UIFilterSliderItem* row = makeRow(page.rows[i], i);
        // Each lambda captures its own i, so row i writes only element i of the shared array
        // before everything is sent again.
        connect(row, &UIFilterSliderItem::sliderChanged, this, [values, send, i](float v) {
            (*values)[i] = v;
            send();
        });
        layout->addWidget(row);
    }
}

void UIFilterDialog::buildGrid(FramelessDialog* dialog) {
    CustomWidget* content = CustomWidget::create();
    dialog->addContentWidget(content);
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, content);
    // The false defaults match the two check boxes, which start unchecked; the two floats give the
    // first preview before any slider is released.
    struct Grid {
        bool lines = false;
        float edge = 1.0f;
        float distance = 10.0f;
        bool color = false;
    };
    // Shared, so the struct outlives buildGrid and every lambda edits the same instance for as
    // long as the dialog's widgets exist.
    auto g = std::make_shared<Grid>();
    auto send = [g] {
        if (EngineWork* w = work()) {
            w->filterGrid(g->lines, g->edge, g->distance, g->color);
        }
    };
    send();
    const filter_rules::Page& page = filter_rules::page(3);
    // Page row 0 drives the edge value and row 1 the distance.
    UIFilterSliderItem* edge = makeRow(page.rows[0], 0);
    connect(edge, &UIFilterSliderItem::sliderChanged, this, [g, send](float v) {
        g->edge = v;
        send();
    });
    layout->addWidget(edge);
    UIFilterSliderItem* distance = makeRow(page.rows[1], 1);
    connect(distance, &UIFilterSliderItem::sliderChanged, this, [g, send](float v) {
        g->distance = v;
        send();
    });
    layout->addWidget(distance);
    QHBoxLayout* checks = UI::createHLayout(120, 0, 0, 0, 70, nullptr);
    auto* hide = new QCheckBox(QStringLiteral("隐藏网格"));
    hide->setObjectName(QStringLiteral("hide-grid"));
    auto* color = new QCheckBox(QStringLiteral("彩色网格"));
    color->setObjectName(QStringLiteral("color-grid"));
    checks->addWidget(hide);
    checks->addWidget(color);
    checks->addStretch();
    layout->addLayout(checks);
    // Only the fully checked state counts as on.
    connect(hide, &QCheckBox::stateChanged, this, [g, send](int state) {
        g->lines = state == Qt::Checked;
        send();
    });
    connect(color, &QCheckBox::stateChanged, this, [g, send](int state) {
        g->color = state == Qt::Checked;
        send();
    });
}

void UIFilterDialog::buildBloom(FramelessDialog* dialog) {
    CustomWidget* content = CustomWidget::create();
    dialog->addContentWidget(content);
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, content);
    // Elements 0 and 1 follow page rows 0 and 1; 0.6 and 5.0 are the values of the first preview.
    auto values = std::make_shared<std::array<float, 2>>(std::array<float, 2>{0.6f, 5.0f});
    auto send = [values] {
        if (EngineWork* w = work()) {
            w->filterBloom((*values)[0], (*values)[1]);
        }
    };
    send();
    const filter_rules::Page& page = filter_rules::page(5);
    for (int i = 0; i < 2; ++i) {
        UIFilterSliderItem* row = makeRow(page.rows[i], i);
        connect(row, &UIFilterSliderItem::sliderChanged, this, [values, send, i](float v) {
            (*values)[i] = v;
            send();
        });
        layout->addWidget(row);
    }
}

void UIFilterDialog::buildColorBalance(FramelessDialog* dialog) {
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, nullptr);
    dialog->addContentLayout(layout);
    struct Balance {
        // range 1 and preserve true match the combo box's second item and the check box, both set
        // below.
        int range = 1;
        float rgb[3] = {0, 0, 0};
        bool preserve = true;
    };
    auto b = std::make_shared<Balance>();
    auto send = [b] {
        if (EngineWork* w = work()) {
            w->filterColorBalance(b->range, b->rgb[0], b->rgb[1], b->rgb[2], b->preserve);
        }
    };
    send();
    const filter_rules::Page& page = filter_rules::page(12);
    QList<UIFilterSliderItem*> rows;
    for (int i = 0; i < 3; ++i) {
        UIFilterSliderItem* row = makeRow(page.rows[i], i);
        // Only the current tone range's three values are kept here; switching range reloads them
        // from the work.
        connect(row, &UIFilterSliderItem::sliderChanged, this, [b, send, i](float v) {
            b->rgb[i] = v;
            send();
        });
        layout->addWidget(row);
        rows << row;
    }
    QHBoxLayout* options = UI::createHLayout(90, 10, 10, 10, 10, nullptr);
    auto* range = new QComboBox;
    range->setObjectName(QStringLiteral("range"));
    range->setView(new QListView(range));
    range->addItems({QStringLiteral("阴影"), QStringLiteral("中间调"), QStringLiteral("高光")});
    // Set before the signal is connected, as is the check box below, so neither initial state
    // triggers a handler or a send.
    range->setCurrentIndex(1);
    range->setMinimumWidth(100);
    auto* preserve = new QCheckBox(QStringLiteral("保留明度"));
    preserve->setObjectName(QStringLiteral("preserve"));
    preserve->setChecked(true);
    options->addWidget(range);
    options->addWidget(preserve);
    options->addStretch();
    layout->addLayout(options);
    connect(preserve, &QCheckBox::stateChanged, this, [b, send](int state) {
        // Unlike the grid check boxes, any state other than unchecked counts as on.
        b->preserve = state != Qt::Unchecked;
        send();
    });
    // Switching the tone range only shows that range's values; the next
    // release sends them.
    connect(range, &QComboBox::currentTextChanged, this, [b, range, rows] {
        // The index, not the text, picks the range: 0, 1 or 2, in the order the items were added
        // above.
        b->range = range->currentIndex();
        EngineWork* w = work();
        auto* record =
            w ? dynamic_cast<FilterAction_ColorBalanceParams*>(w->filterParams()) : nullptr;
        float r = 0;
        float g = 0;
        float bl = 0;
        if (record) {
            switch (b->range) {
                case 0:
                    r = record->shadowr();
                    g = record->shadowg();
                    bl = record->shadowb();
                    break;
                case 1:
                    r = record->midtonesr();
                    g = record->midtonesg();
                    bl = record->midtonesb();
                    break;
                // Any index other than 0 or 1 reads the highlights.
                default:
                    r = record->highlightsr();
                    g = record->highlightsg();
                    bl = record->highlightsb();
                    break;
            }
        }
        b->rgb[0] = r;
        b->rgb[1] = g;
        b->rgb[2] = bl;
        // Both the rows and b->rgb are overwritten, so what the sliders show and what the next
        // send carries stay the same.
        rows[0]->setValue(r);
        rows[1]->setValue(g);
        rows[2]->setValue(bl);
    });
}
