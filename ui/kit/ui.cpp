#include "ui/kit/ui.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "foundation/file_utils.h"
#include "ui/kit/monitor_probe.h"
#include "ui/kit/scale_rules.h"

namespace {

// A style sheet that gives a text field its colour gives the placeholder the
// very same colour (Qt 5.15), so an empty field reads as filled in. Each
// time the style sheet sets an editor's colours, its placeholder is put back
// to the text colour at half strength.
class PlaceholderTone : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange &&
            (watched->inherits("QLineEdit") || watched->inherits("QTextEdit") ||
             watched->inherits("QPlainTextEdit"))) {
            auto* editor = static_cast<QWidget*>(watched);
            QPalette palette = editor->palette();
            QColor text = palette.color(QPalette::Text);
            // The check also ends the change this makes.
            if (text.alpha() == 255 && palette.color(QPalette::PlaceholderText) == text) {
                text.setAlpha(128);
                palette.setColor(QPalette::PlaceholderText, text);
                editor->setPalette(palette);
            }
        }
        return false;
    }
};

// Between the two steps of the application's style: a window shown before
// the style sheet came (a prompt during the window's building) gets it first.
class SheetBeforeFirstWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            UI::applyAppStyleSheet();
        }
        return false;
    }
};

QPointer<SheetBeforeFirstWindow>& pendingSheetRef() {
    static QPointer<SheetBeforeFirstWindow> pending;
    return pending;
}

QPointer<QWidget>& mainWindowRef() {
    static QPointer<QWidget> window;
    return window;
}

// The design names Windows fonts; these are installed CJK families that carry
// the same glyphs, tried in this order.
const QStringList& cjkFallbacks() {
    static const QStringList families = {
        QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("AR PL UMing CN")};
    return families;
}

}  // namespace

UI::UI(QObject* parent) : QObject(parent) {}

UI* UI::instance() {
    static UI* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new UI(nullptr);
    }
    return s_instance;
}

double UI::applyScaleFactor() {
    const MonitorWidths widths = MonitorProbe::measure();
    const int percent = snapScalePercent(scalePercentFor(widths.logical, widths.physical));
    logicalWidth_ = widths.logical;
    physicalWidth_ = widths.physical;
    scalePercent_ = percent;
    qputenv("QT_SCALE_FACTOR", scaleFactorText(percent));
    qDebug() << "monitor: logicW=" << logicalWidth_ << "  phyW=" << physicalWidth_
             << "  scale=" << scalePercent_;
    return percent / 100.0;
}

void UI::monitorInfo(int* logicalWidth, int* physicalWidth, int* scalePercent) const {
    if (logicalWidth) {
        *logicalWidth = logicalWidth_;
    }
    if (physicalWidth) {
        *physicalWidth = physicalWidth_;
    }
    if (scalePercent) {
        *scalePercent = scalePercent_;
    }
}

void UI::applyAppStyle() {
    applyAppStyleExceptSheet();
    applyAppStyleSheet();
}

void UI::applyAppStyleExceptSheet() {
    QFont::insertSubstitutions(QStringLiteral("宋体"), cjkFallbacks());
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), cjkFallbacks());
    // Panels' own style sheets name 宋体 by its Latin name; left alone, the
    // Latin letters of layer names would fall back to a serif face.
    QFont::insertSubstitutions(QStringLiteral("SimSun"), cjkFallbacks());
    QApplication::setFont(QFont(QStringLiteral("宋体"), 12));
    static QPointer<PlaceholderTone> placeholders;
    if (!placeholders) {
        placeholders = new PlaceholderTone(qApp);
        qApp->installEventFilter(placeholders);
    }
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/rc/imgs/logo.png")));
    if (!pendingSheetRef() && qApp->styleSheet().isEmpty()) {
        pendingSheetRef() = new SheetBeforeFirstWindow(qApp);
        qApp->installEventFilter(pendingSheetRef());
    }
}

void UI::applyAppStyleSheet() {
    // Deleted later: this may run inside the filter's own event handler.
    if (pendingSheetRef()) {
        qApp->removeEventFilter(pendingSheetRef());
        pendingSheetRef()->deleteLater();
        pendingSheetRef() = nullptr;
    }
    // The text reader decodes it as UTF-8 by its byte-order mark; a resource
    // that cannot be read gives an empty style sheet.
    qApp->setStyleSheet(readTextFile(QStringLiteral(":/rc/qss/app.qss")));
}

void UI::disableWheel(QWidget* widget) {
    if (widget) {
        widget->installEventFilter(this);
    }
}

bool UI::eventFilter(QObject* /*watched*/, QEvent* event) {
    return event->type() == QEvent::Wheel;
}

QHBoxLayout* UI::createHLayout(int left, int top, int right, int bottom, int spacing,
                               QWidget* parent) {
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* UI::createHLayoutUniform(int margin, int spacing, QWidget* parent) {
    return createHLayout(margin, margin, margin, margin, spacing, parent);
}

QVBoxLayout* UI::createVLayout(int left, int top, int right, int bottom, int spacing,
                               QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* UI::createVLayoutUniform(int margin, int spacing, QWidget* parent) {
    return createVLayout(margin, margin, margin, margin, spacing, parent);
}

void UI::setMainWindow(QWidget* window) {
    mainWindowRef() = window;
}

QWidget* UI::mainWindow() {
    return mainWindowRef().data();
}
