/*
 * Builds one of three size pages, image size, canvas size or new draft, inside a single frameless
 * dialog. Each build method records its page in page_, loads widthPx_ and heightPx_, and lays out
 * width and height rows that can show pixels or millimetres. It then ties the two unit boxes
 * together and runs exec. Its OK handler checks the pixels with image_dialog_rules::refusal and
 * only then resizes the work or creates a new one. widthPx_ and heightPx_ hold the size
 * throughout: the fields only show it, and edits are converted back using the resolution in
 * ppiField_.
 */
#include "ui/dialogs/ui_image_dialog.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "foundation/text_utils.h"
#include "ui/dialogs/image_dialog_rules.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/anchor_widget.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_message_box.h"

namespace rules = image_dialog_rules;

UIImageDialog::UIImageDialog(QWidget* parent) : FramelessDialog(parent) {
    pageStyle_ = QStringLiteral(
        "QLineEdit{   background:#FFFFFF;   border:1px solid #CCCCCC;   border-radius:4px;   "
        "padding:0 10px;   font-family:Microsoft YaHei;   font-size:14px;   font-weight:400;   "
        "color:#222222;}"
        "QCheckBox{   font-family:Microsoft YaHei;   font-size:14px;   font-weight:400;   "
        "color:#222222;   spacing:8px;}"
        "QComboBox{   border:1px solid #CCCCCC;   background:transparent;   padding-left:10px;   "
        "border-radius:4px;   font-family:Microsoft YaHei;   font-size:14px;   font-weight:400;   "
        "color:#222222;}"
        "QComboBox:editable{   background:#ffffff;}"
        "QComboBox::drop-down{   border:none;   width:30px;}"
        "QComboBox::down-arrow{   border-image:url(:/rc/svgs/jiantou.svg);   image-size:20px;}");
    // One pixel validator is shared by both size fields; the millimetre validator starts with the
    // range at 300 PPI and one decimal, and onPpiChanged resets it for the real resolution.
    pxValidator_ = new QIntValidator(rules::kMinPx, rules::kMaxPx, this);
    mmValidator_ = new QDoubleValidator(rules::minMm(300), rules::maxMm(300), 1, this);
    mmValidator_->setNotation(QDoubleValidator::StandardNotation);
}

int UIImageDialog::mmToPx(double mm, int ppi) {
    return rules::mmToPx(mm, ppi);
}

double UIImageDialog::pxToMm(int px, int ppi) {
    return rules::pxToMm(px, ppi);
}

// ---- Building blocks -------------------------------------------------------------

QWidget* UIImageDialog::makeContent() {
    // The page's style sheet is set on the content widget, so it reaches every field, box and
    // check box placed inside it.
    CustomWidget* content = CustomWidget::create();
    content->setStyleSheet(pageStyle_);
    addContentWidget(content);
    return content;
}

QLabel* UIImageDialog::rowLabel(const QString& text, int width, bool named) {
    auto* label = new QLabel(text);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (named) {
        label->setObjectName(QStringLiteral("lb-14-4-2"));
    }
    return label;
}

QComboBox* UIImageDialog::makeUnitBox() {
    auto* box = new QComboBox;
    box->setView(new QListView(box));
    box->setFixedSize(70, 30);
    // Index 0 is pixels and index 1 millimetres; onSizeEdited and onUnitChanged depend on this
    // order.
    box->addItems({QStringLiteral("px"), QStringLiteral("mm")});
    return box;
}

QLineEdit* UIImageDialog::makeSizeField(int px) {
    auto* field = new QLineEdit(QString::number(px));
    field->setFixedSize(120, 30);
    // Fields start in pixels with the shared pixel validator; onUnitChanged swaps it for the
    // millimetre one.
    field->setValidator(pxValidator_);
    return field;
}

QLabel* UIImageDialog::makeRangeLabel() {
    auto* label = new QLabel(rules::pxRangeText());
    label->setObjectName(QStringLiteral("lb-12-3-6"));
    return label;
}

void UIImageDialog::tieUnits() {
    widthUnit_->setObjectName(QStringLiteral("width-unit"));
    heightUnit_->setObjectName(QStringLiteral("height-unit"));
    // The two unit boxes mirror each other; the echo stops because setCurrentIndex with the index
    // already selected emits nothing.
    connect(widthUnit_, QOverload<int>::of(&QComboBox::currentIndexChanged), heightUnit_,
            &QComboBox::setCurrentIndex);
    connect(heightUnit_, QOverload<int>::of(&QComboBox::currentIndexChanged), widthUnit_,
            &QComboBox::setCurrentIndex);
    // Only the height box drives onUnitChanged, and it follows whichever box the user picks, so
    // the handler runs once per switch.
    connect(heightUnit_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UIImageDialog::onUnitChanged);
}

void UIImageDialog::connectSizeFields() {
    widthField_->setObjectName(QStringLiteral("width"));
    heightField_->setObjectName(QStringLiteral("height"));
    // textEdited fires for typing but not for setText, so showing a converted value never writes
    // back into widthPx_ or heightPx_, and the pixel values survive a trip through millimetres.
    connect(widthField_, &QLineEdit::textEdited, this, [this] { onSizeEdited(true); });
    connect(heightField_, &QLineEdit::textEdited, this, [this] { onSizeEdited(false); });
    // textChanged fires for setText as well, so the 300 set by a preset also updates the
    // millimetre range.
    connect(ppiField_, &QLineEdit::textChanged, this, &UIImageDialog::onPpiChanged);
}

int UIImageDialog::ppi() const {
    // Returns 0 when the page has no resolution field or the text is not a number; callers treat
    // anything below 1 as no resolution.
    return ppiField_ ? ppiField_->text().toInt() : 0;
}

void UIImageDialog::refuse(const QString& message) {
    ZovMessageBox box(message, QStringLiteral("提示"), false);
    box.exec();
}

// ---- Handlers --------------------------------------------------------------------

void UIImageDialog::onSizeEdited(bool width) {
    // Typing a size leaves the chosen preset and sets the box back to index 0, which
    // onPresetChanged ignores.
    if (page_ == Page::NewDraft && preset_) {
        preset_->setCurrentIndex(0);
    }
    QLineEdit* field = width ? widthField_ : heightField_;
    int px = 0;
    // heightUnit_ is read for both fields, since the two boxes are kept on the same unit.
    if (heightUnit_->currentIndex() == 0) {
        px = field->text().toInt();
    } else {
        const int p = ppi();
        if (p < 1) {
            return;  // no conversion without a resolution; OK refuses it
        }
        // An empty field reads as 0 before conversion; refusal() decides on OK whether the
        // resulting size is allowed.
        px = rules::mmToPx(field->text().toDouble(), p);
    }
    (width ? widthPx_ : heightPx_) = px;
    if (page_ == Page::CanvasSize && newSize_) {
        if (EngineWork* work = WorkHost::instance()->currentWork()) {
            // On the canvas page the new-size label follows every edit, showing the memory the
            // work reports for the pending size.
            newSize_->setText(formatByteSize(work->memoryBytesFor(widthPx_, heightPx_)));
        }
    }
}

void UIImageDialog::onPpiChanged() {
    const int p = ppi();
    if (p < 1) {
        return;  // the previous millimetre range stays
    }
    // rules::minMm and maxMm give the limits for this resolution, so the millimetre range moves
    // with each valid PPI.
    mmValidator_->setRange(rules::minMm(p), rules::maxMm(p), 1);
}

void UIImageDialog::onUnitChanged(int unit) {
    // Millimetres: the stored pixels are shown converted at the current PPI, and the range labels
    // keep their old text when the PPI is below 1.
    if (unit == 1) {
        const int p = ppi();
        widthField_->setValidator(mmValidator_);
        heightField_->setValidator(mmValidator_);
        widthField_->setText(rules::mmText(widthPx_, p));
        heightField_->setText(rules::mmText(heightPx_, p));
        if (p >= 1) {
            widthRange_->setText(rules::mmRangeText(p));
            heightRange_->setText(rules::mmRangeText(p));
        }
        return;
    }
    // Going back to pixels also leaves any preset, since a preset switches the fields to
    // millimetres.
    if (page_ == Page::NewDraft && preset_) {
        preset_->setCurrentIndex(0);
    }
    widthField_->setValidator(pxValidator_);
    heightField_->setValidator(pxValidator_);
    // The numbers come straight from widthPx_ and heightPx_, so a trip through millimetres shows
    // the exact pixels from before.
    widthField_->setText(QString::number(widthPx_));
    heightField_->setText(QString::number(heightPx_));
    widthRange_->setText(rules::pxRangeText());
    heightRange_->setText(rules::pxRangeText());
}

void UIImageDialog::onPresetChanged(int index) {
    // Index 0 and any index past the preset list are ignored, so other handlers resetting the box
    // to 0 change nothing.
    if (index <= 0 || index >= rules::presets().size()) {
        return;
    }
    const rules::Preset& preset = rules::presets().at(index);
    widthPx_ = preset.width;
    heightPx_ = preset.height;
    // The PPI is set before the unit, so the millimetre text below is computed at 300.
    ppiField_->setText(QStringLiteral("300"));
    widthUnit_->setCurrentIndex(1);
    // Called directly as well, because setCurrentIndex emits nothing when millimetres were already
    // selected, and the fields would otherwise keep the old size.
    onUnitChanged(1);
}

void UIImageDialog::keyPressEvent(QKeyEvent* event) {
    // Enter and Return click OK, so the page's own OK handler and its refusal checks run.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && okButton()) {
        okButton()->click();
        event->accept();
        return;
    }
    FramelessDialog::keyPressEvent(event);
}

// ---- Image size ------------------------------------------------------------------

void UIImageDialog::addSizeRows(QVBoxLayout* into, int labelWidth, bool named) {
    widthField_ = makeSizeField(widthPx_);
    widthUnit_ = makeUnitBox();
    widthRange_ = makeRangeLabel();
    heightField_ = makeSizeField(heightPx_);
    heightUnit_ = makeUnitBox();
    heightRange_ = makeRangeLabel();
    const QString labels[] = {QStringLiteral("宽度："), QStringLiteral("高度：")};
    QWidget* const fields[2][3] = {{widthField_, widthUnit_, widthRange_},
                                   {heightField_, heightUnit_, heightRange_}};
    for (int i = 0; i < 2; ++i) {
        QHBoxLayout* row = UI::createHLayoutUniform(0, 5, nullptr);
        row->addWidget(rowLabel(labels[i], labelWidth, named));
        for (QWidget* w : fields[i]) {
            row->addWidget(w);
        }
        row->addStretch();
        into->addLayout(row);
    }
}

int UIImageDialog::buildImageSize() {
    EngineWork* work = WorkHost::instance()->currentWork();
    if (!work) {
        // Without an open work, no page is built and 0 is returned, the same value as a rejected
        // exec.
        return 0;
    }
    page_ = Page::ImageSize;
    // The memory figure and canvas size are read once, as the starting point for the fields.
    const quint32 memory = work->memoryBytes();
    widthPx_ = work->canvasSize().width();
    heightPx_ = work->canvasSize().height();
    QWidget* content = makeContent();
    QVBoxLayout* rows = UI::createVLayoutUniform(0, 9, content);

    QHBoxLayout* row = UI::createHLayoutUniform(0, 5, nullptr);
    row->addWidget(rowLabel(QStringLiteral("图形大小："), 160, true));
    auto* memoryLabel = new QLabel(formatByteSize(memory));
    memoryLabel->setObjectName(QStringLiteral("lb-14-4-2"));
    row->addWidget(memoryLabel);
    row->addStretch();
    rows->addLayout(row);

    addSizeRows(rows, 160, true);

    ppiField_ = new QLineEdit(QString::number(work->ppi()));
    ppiField_->setObjectName(QStringLiteral("ppi"));
    ppiField_->setFixedSize(120, 30);
    // The validator blocks keystrokes that cannot reach kMinPpi to kMaxPpi, but it still lets a
    // partly typed value stay, and ppi() reads that value as it stands.
    ppiField_->setValidator(new QIntValidator(rules::kMinPpi, rules::kMaxPpi, ppiField_));
    auto* ppiRange = new QLabel(QStringLiteral("范围（10 - 600）"));
    ppiRange->setObjectName(QStringLiteral("lb-12-3-6"));
    row = UI::createHLayoutUniform(0, 5, nullptr);
    row->addWidget(rowLabel(QStringLiteral("PPI："), 160, true));
    row->addWidget(ppiField_);
    row->addWidget(ppiRange);
    row->addStretch();
    rows->addLayout(row);

    tieUnits();
    connectSizeFields();
    // Called by hand because the field received its text before the textChanged connection
    // existed.
    onPpiChanged();  // the millimetre range of the work's resolution
    setTitleBar(QStringLiteral("图像大小"), false, true);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), true, false);
    connect(okButton(), &QPushButton::clicked, this, &UIImageDialog::onImageSizeOk);
    return exec();
}

void UIImageDialog::onImageSizeOk() {
    // refusal returns an empty string for an acceptable size and PPI, and the message to show
    // otherwise; in that case the dialog stays open for correction.
    const QString refused = rules::refusal(widthPx_, heightPx_, ppi(), true);
    if (!refused.isEmpty()) {
        refuse(refused);
        return;
    }
    // The PPI only feeds the millimetre conversion: the work keeps its own.
    if (EngineWork* work = WorkHost::instance()->currentWork()) {
        work->resizeCanvas(widthPx_, heightPx_, true, 0);
    }
    accept();
}

// ---- Canvas size -----------------------------------------------------------------

int UIImageDialog::buildCanvasSize() {
    EngineWork* work = WorkHost::instance()->currentWork();
    if (!work) {
        return 0;
    }
    page_ = Page::CanvasSize;
    const quint32 memory = work->memoryBytes();
    widthPx_ = work->canvasSize().width();
    heightPx_ = work->canvasSize().height();
    QWidget* content = makeContent();
    QVBoxLayout* outer = UI::createVLayoutUniform(0, 0, content);

    CustomWidget* upper = CustomWidget::create();
    upper->setFixedWidth(470);
    QVBoxLayout* up = UI::createVLayout(0, 0, 0, 20, 6, upper);
    // Read-only rows showing the size before the change; edits never update them.
    auto plainRow = [this](QVBoxLayout* into, const QString& label, const QString& value) {
        QHBoxLayout* row = UI::createHLayoutUniform(0, 5, nullptr);
        row->addWidget(rowLabel(label, 130, false));
        row->addWidget(new QLabel(value));
        row->addStretch();
        into->addLayout(row);
    };
    plainRow(up, QStringLiteral(" 当前大小："), formatByteSize(memory));
    plainRow(up, QStringLiteral("宽度："), QString::number(widthPx_));
    plainRow(up, QStringLiteral("高度："), QString::number(heightPx_));
    outer->addWidget(upper, 0, Qt::AlignHCenter);

    CustomWidget* lower = CustomWidget::createNamed(QStringLiteral("bottomWidget"));
    lower->setStyleSheet(QStringLiteral("CustomWidget#bottomWidget{   border:1px solid #DDDDDD;}"));
    lower->setFixedWidth(470);
    QVBoxLayout* low = UI::createVLayout(0, 20, 0, 20, 10, lower);
    // Starts at the current memory figure, and onSizeEdited updates it as the size fields change.
    newSize_ = new QLabel(formatByteSize(memory));
    newSize_->setObjectName(QStringLiteral("new-size"));
    QHBoxLayout* row = UI::createHLayoutUniform(0, 5, nullptr);
    row->addWidget(rowLabel(QStringLiteral("修改后大小："), 130, false));
    row->addWidget(newSize_);
    row->addStretch();
    low->addLayout(row);

    addSizeRows(low, 130, false);

    anchor_ = new AnchorWidget;
    anchor_->setObjectName(QStringLiteral("anchor"));
    anchor_->setFixedSize(80, 80);
    anchor_->setAnchor(4);
    row = UI::createHLayoutUniform(0, 5, nullptr);
    row->addWidget(rowLabel(QStringLiteral("定位："), 130, false), 0, Qt::AlignTop);
    row->addWidget(anchor_);
    row->addStretch();
    low->addLayout(row);
    outer->addWidget(lower, 0, Qt::AlignHCenter);

    // Holds the work's resolution for the millimetre conversion.
    ppiField_ = new QLineEdit(QString::number(work->ppi()), content);
    // Hidden, so the resolution cannot be edited on this page and ppi() always returns the work's
    // own value.
    ppiField_->hide();

    tieUnits();
    connectSizeFields();
    onPpiChanged();
    setTitleBar(QStringLiteral("画布大小"), false, true);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), true, false);
    connect(okButton(), &QPushButton::clicked, this, &UIImageDialog::onCanvasSizeOk);
    return exec();
}

void UIImageDialog::onCanvasSizeOk() {
    // No PPI is passed here, since this page has no editable resolution.
    const QString refused = rules::refusal(widthPx_, heightPx_, 0, false);
    if (!refused.isEmpty()) {
        refuse(refused);
        return;
    }
    if (EngineWork* work = WorkHost::instance()->currentWork()) {
        work->resizeCanvas(widthPx_, heightPx_, false, anchor_->anchor());
    }
    accept();
}

// ---- New draft -------------------------------------------------------------------

int UIImageDialog::buildNewDraft() {
    page_ = Page::NewDraft;
    const setting::Menu& menu = Setting::instance()->menu;
    // Saved sizes of 0 or less keep the member defaults; a saved PPI below 1 falls back to 300.
    if (menu.lastBuildCanvasWidth > 0) {
        widthPx_ = menu.lastBuildCanvasWidth;
    }
    if (menu.lastBuildCanvasHeight > 0) {
        heightPx_ = menu.lastBuildCanvasHeight;
    }
    const int startPpi = menu.lastBuildCanvasPpi < 1 ? 300 : menu.lastBuildCanvasPpi;
    QWidget* content = makeContent();
    QVBoxLayout* rows = UI::createVLayoutUniform(0, 9, content);

    nameField_ = new QLineEdit(QStringLiteral("新建草稿"));
    nameField_->setObjectName(QStringLiteral("name"));
    nameField_->setFixedSize(330, 30);
    QHBoxLayout* row = UI::createHLayoutUniform(0, 5, nullptr);
    row->addWidget(rowLabel(QStringLiteral("文件名："), 138, true));
    row->addWidget(nameField_);
    row->addStretch();
    rows->addLayout(row);

    preset_ = new QComboBox;
    preset_->setObjectName(QStringLiteral("preset"));
    preset_->setView(new QListView(preset_));
    preset_->setFixedSize(330, 30);
    for (const rules::Preset& p : rules::presets()) {
        preset_->addItem(p.text);
    }
    // Set before the currentIndexChanged connection below, so it fills nothing in.
    preset_->setCurrentIndex(0);
    row = UI::createHLayoutUniform(0, 5, nullptr);
    row->addWidget(rowLabel(QStringLiteral("预设尺寸："), 138, true));
    row->addWidget(preset_);
    row->addStretch();
    rows->addLayout(row);

    addSizeRows(rows, 138, true);

    ppiField_ = new QLineEdit(QString::number(startPpi));
    ppiField_->setObjectName(QStringLiteral("ppi"));
    ppiField_->setFixedSize(120, 30);
    ppiField_->setValidator(new QIntValidator(rules::kMinPpi, rules::kMaxPpi, ppiField_));
    auto* ppiRange = new QLabel(QStringLiteral("范围（10 - 600）"));
    ppiRange->setObjectName(QStringLiteral("lb-12-3-6"));
    row = UI::createHLayoutUniform(0, 5, nullptr);
    row->addWidget(rowLabel(QStringLiteral("PPI："), 138, true));
    row->addWidget(ppiField_);
    row->addWidget(ppiRange);
    row->addStretch();
    rows->addLayout(row);

    // Connected only after the size rows exist, since onPresetChanged writes to the unit box and
    // the fields.
    connect(preset_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UIImageDialog::onPresetChanged);
    tieUnits();
    connectSizeFields();
    onPpiChanged();
    setTitleBar(QStringLiteral("新建草稿"), false, true);
    setButtons(QStringLiteral("创建"), QStringLiteral("关闭"), true, false);
    connect(okButton(), &QPushButton::clicked, this, &UIImageDialog::onNewDraftOk);
    return exec();
}

void UIImageDialog::onNewDraftOk() {
    const int p = ppi();
    const QString refused = rules::refusal(widthPx_, heightPx_, p, true);
    if (!refused.isEmpty()) {
        refuse(refused);
        return;
    }
    // Only a size that passed refusal is stored, so the next new draft opens with it.
    setting::Menu& menu = Setting::instance()->menu;
    menu.lastBuildCanvasWidth = widthPx_;
    menu.lastBuildCanvasHeight = heightPx_;
    menu.lastBuildCanvasPpi = p;
    menu.save();
    // The dialog goes before the work is built: building takes a moment,
    // and a press on the new canvas in that moment would otherwise land on
    // a dialog still on screen (or be refused while it blocks the window),
    // leaving the drag that follows without its press.
    const QString name = nameField_->text();
    accept();
    WorkHost::instance()->newWork(name, widthPx_, heightPx_, p);
}
