/*
 * Implements the text dialog. The constructor builds three rows (font and size; direction,
 * alignment and colour; the editor) and lays a plain-text label over the current work book as a
 * live preview. Each control's signal stores its value in a member and reapplies it to that label.
 * The text colour is held in the shared tools setting rather than in the dialog. place() renders
 * the label into a transparent image and hands it to the work, and done() removes the label
 * however the dialog closes.
 */
#include "ui/toolbars/ui_input_dialog.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/api/work/engine_work.h"
#include "foundation/color_utils.h"
#include "foundation/setting.h"
#include "ui/dialogs/ui_color_dialog.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_rules.h"
#include "ui/toolbars/bar_work_link.h"

namespace {

// This returns a reference into the shared setting, so the colour dialog writes the chosen colour
// in place. Every later read of the swatch or preview style then picks up the new colour.
QColor& textColor() {
    return Setting::instance()->toolsSetting.textColor;
}

QString swatchStyle() {
    return QStringLiteral("border-radius:4px;background:%1;").arg(colorToHex(textColor()));
}

QPushButton* iconOnly(const char* objectName) {
    auto* b = new QPushButton();
    b->setObjectName(QString::fromLatin1(objectName));
    b->setFixedSize(30, 26);
    b->setIconSize(QSize(18, 18));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString svg(const char* name, bool white) {
    return QStringLiteral(":/rc/svgs/%1%2.svg")
        .arg(QLatin1String(name), white ? QStringLiteral("#ffffff") : QString());
}

}  // namespace

UIInputDialog::UIInputDialog(QWidget* parent)
    : FramelessDialog(parent), alignment_(bar_rules::textAlignment(0)) {
    auto* content = new CustomWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(26, 0, 26, 0);
    column->setSpacing(18);

    auto* row1 = new QHBoxLayout();
    row1->setContentsMargins(0, 0, 0, 0);
    row1->setSpacing(0);
    fontBox_ = new QFontComboBox();
    fontBox_->setEditable(false);
    fontBox_->setFixedSize(240, 26);
    // The family is seeded from the box's initial font because the connection below only reports
    // later changes.
    fontFamily_ = fontBox_->currentFont().family();
    auto* sizeIcon = new ImageWidget(QStringLiteral(":/rc/svgs/zihao.svg"), nullptr, false);
    sizeIcon->setStyleSheet(ImageWidget::bareSheet());
    sizeIcon->setFixedSize(18, 18);
    sizeIcon->setFocusPolicy(Qt::NoFocus);
    sizeBox_ = new QComboBox();
    sizeBox_->setEditable(true);
    sizeBox_->setView(new QListView());
    sizeBox_->setCompleter(nullptr);
    sizeBox_->setInsertPolicy(QComboBox::NoInsert);
    sizeBox_->setValidator(new QIntValidator(12, 100, sizeBox_));
    sizeBox_->setFixedSize(80, 26);
    for (const char* s : {"12", "14", "16", "18", "24", "30", "36", "48", "60", "72"}) {
        sizeBox_->addItem(QString::fromLatin1(s));
    }
    row1->addWidget(fontBox_);
    row1->addSpacing(37);
    row1->addWidget(sizeIcon);
    row1->addSpacing(7);
    row1->addWidget(sizeBox_);
    row1->addStretch();
    column->addLayout(row1);

    auto* row2 = new QHBoxLayout();
    row2->setContentsMargins(0, 0, 0, 0);
    row2->setSpacing(0);
    orientation_ = new RadioGroup(this, false);
    QPushButton* across = iconOnly("btn-group-left");
    QPushButton* down = iconOnly("btn-group-right");
    // "Across" is added checked, which matches horizontal_ starting true.
    orientation_->addButton(across, QString(), svg("hengxiangwenzi", false), QString(),
                            svg("hengxiangwenzi", true), true);
    orientation_->addButton(down, QString(), svg("shuxiangwenzi", false), QString(),
                            svg("shuxiangwenzi", true), false);
    row2->addWidget(across);
    row2->addWidget(down);
    row2->addSpacing(30);
    alignmentChoice_ = new RadioGroup(this, false);
    const char* kAlign[] = {"align-left", "align-center", "align-right"};
    const char* kNames[] = {"btn-group-left", "btn-group-middle", "btn-group-right"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = iconOnly(kNames[i]);
        alignmentChoice_->addButton(b, QString(), svg(kAlign[i], false), QString(),
                                    svg(kAlign[i], true), i == 0);
        row2->addWidget(b);
    }
    row2->addSpacing(90);
    row2->addWidget(new QLabel(QStringLiteral("颜色：")));
    swatch_ = new CustomWidget();
    swatch_->setObjectName(QStringLiteral("swatch"));
    swatch_->setFixedSize(40, 26);
    swatch_->setStyleSheet(swatchStyle());
    row2->addWidget(swatch_);
    row2->addStretch();
    column->addLayout(row2);

    editor_ = new QTextEdit();
    editor_->setFixedSize(490, 100);
    editor_->setPlaceholderText(QStringLiteral("输入文字"));
    editor_->setAcceptRichText(false);
    column->addWidget(editor_);

    setTitleBar(QStringLiteral("文字"), false, true);
    addContentWidget(content);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), true, false);

    // The preview is a child of the work book, not of the dialog, so it draws over the work. For
    // that reason the dialog deletes it itself, in done() or the destructor.
    if (QWidget* book = BarWorkLink::instance()->currentWorkBook()) {
        preview_ = new QLabel(book);
        const int w = book->width();
        const int h = book->height();
        // For example, an 800x600 book gives a label at x 200, y 30 that is 400 wide and 570 high.
        preview_->setGeometry(w / 4, 30, w / 2, h - 30);
        preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        preview_->setWordWrap(true);
        // What the user types is shown as typed, never read as markup.
        preview_->setTextFormat(Qt::PlainText);
        // Clicks pass through the label to the work underneath.
        preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    connect(fontBox_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        fontFamily_ = font.family();
        applyTextStyle(preview_);
    });
    connect(sizeBox_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        bool ok = false;
        const int size = text.toInt(&ok, 10);
        // Text that is not a number, such as an empty box, gives 0. place() clamps that before
        // anything is rendered.
        fontSize_ = ok ? size : 0;
        applyTextStyle(preview_);
    });
    connect(orientation_, &RadioGroup::oneChecked, this, [this](int index) {
        horizontal_ = index == 0;
        // Vertical text always uses top-left alignment, so the alignment is reset first and then
        // the text is re-laid out in the new direction.
        showAlignment();
        showText();
    });
    connect(alignmentChoice_, &RadioGroup::oneChecked, this, [this](int index) {
        alignment_ = bar_rules::textAlignment(index);
        if (preview_) {
            preview_->setAlignment(Qt::Alignment(alignment_));
        }
    });
    connect(editor_, &QTextEdit::textChanged, this, [this] {
        text_ = editor_->toPlainText();
        showText();
    });
    connect(swatch_, &CustomWidget::mousePressed, this, &UIInputDialog::chooseColor);
    connect(okButton(), &QPushButton::clicked, this, &UIInputDialog::place);

    // The box starts at 36 and fontSize_ is set to match, replacing the member's default of 12
    // before the first style is applied.
    sizeBox_->setCurrentText(QStringLiteral("36"));
    fontSize_ = 36;
    applyTextStyle(preview_);
    if (preview_) {
        preview_->show();
    }
    editor_->setFocus();
}

UIInputDialog::~UIInputDialog() {
    // Deleting through a QPointer that done() has cleared, or that became null when the book
    // deleted the label, is a no-op.
    delete preview_.data();
}

void UIInputDialog::applyTextStyle(QLabel* label) {
    if (!label) {
        return;
    }
    // Each setting maps directly into the style; for example, size 36 becomes "font-size:36px".
    label->setStyleSheet(
        QStringLiteral("border:none;background:transparent;color:%1;font-family:%2;font-size:%3px;")
            .arg(colorToHex(textColor()), fontFamily_, QString::number(fontSize_)));
}

void UIInputDialog::showText() {
    if (preview_) {
        // Vertical text is shown in the form bar_rules::verticalForm gives. text_ itself always
        // keeps what was typed.
        preview_->setText(horizontal_ ? text_ : bar_rules::verticalForm(text_));
    }
}

void UIInputDialog::showAlignment() {
    if (preview_) {
        preview_->setAlignment(horizontal_ ? Qt::Alignment(alignment_)
                                           : Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    }
}

void UIInputDialog::chooseColor() {
    // The chosen colour is written straight into the setting. Nothing is restyled or saved when
    // the dialog returns false.
    UIColorDialog dialog;
    if (!dialog.execAsChooseColor(QStringLiteral("选择颜色"), textColor())) {
        return;
    }
    swatch_->setStyleSheet(swatchStyle());
    applyTextStyle(preview_);
    Setting::instance()->toolsSetting.save();
}

void UIInputDialog::place() {
    EngineWork* work = BarWorkLink::instance()->currentWork();
    // With no preview, no work, or empty text, the dialog closes as rejected and nothing is
    // placed.
    if (!preview_ || !work || preview_->text().isEmpty()) {
        reject();
        return;
    }
    // The size box lets a size below 12 through while it is being typed; the
    // picture is made at a size the box offers.
    const int clamped = bar_rules::clampFontSize(fontSize_);
    if (clamped != fontSize_) {
        fontSize_ = clamped;
        applyTextStyle(preview_);
    }
    // The label is sized to its content first, because its size becomes the size of the image.
    preview_->adjustSize();
    QImage image(preview_->width(), preview_->height(), QImage::Format_ARGB32);
    // The image is null when its width or height is zero or when allocation fails.
    if (image.isNull()) {
        reject();
        return;
    }
    // The image is filled fully transparent so that only the rendered text leaves visible pixels.
    image.fill(QColor(255, 255, 255, 0));
    preview_->render(&image, QPoint(0, 0), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (!bar_rules::hasVisiblePixel(image)) {
        // Spaces alone draw nothing, and the engine refuses a picture without
        // a visible pixel: the text tool would wait on a transform that never
        // started.
        reject();
        return;
    }
    // The image is handed over only after the visibility check passes. accept() comes after the
    // placement, so an accepted dialog always means a picture was placed.
    work->placeTextImage(&image);
    accept();
}

void UIInputDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only place() renders the text; a plain accept would leave the text
        // tool waiting on a transform that never started.
        event->accept();
        place();
        return;
    }
    FramelessDialog::keyPressEvent(event);
}

void UIInputDialog::done(int result) {
    if (preview_) {
        // The label is hidden at once, and clearing the pointer stops the destructor from deleting
        // it a second time.
        preview_->hide();
        preview_->deleteLater();
        preview_.clear();
    }
    FramelessDialog::done(result);
}
