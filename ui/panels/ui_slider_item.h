#pragma once

#include <QString>
#include <QWidget>

class Params;
class QHBoxLayout;
class QLabel;
class ZovSlider;
class QSpinBox;

// One row that edits one number of a parameter bag by name: a label, a
// slider and a spin box. The shown integer is the bag's value times `scale`;
// the bounds can come from two other numbers of the same bag; the slider can
// follow the non-linear scale of slider_rules. Setting the row from the bag
// never writes back: the row is `live` only outside its own updates, and it
// becomes live with the first announcement of its bag after configuration.
class UISliderItem : public QWidget {
    Q_OBJECT
public:
    UISliderItem(const QString& label, Params* params, const QString& name,
                 QWidget* parent = nullptr);

    UISliderItem* setRange(float min, float max, float scale, const QString& suffix = QString(),
                           bool linear = true);
    UISliderItem* setRangeParams(const QString& minName, const QString& maxName, float scale,
                                 const QString& suffix = QString(), bool linear = true);
    // Appends the spin box, after a 1 px divider when asked; unframed spin
    // boxes carry the property "naked".
    UISliderItem* addEditor(bool divider = false, bool framed = true);
    UISliderItem* setMargins(int left, int top, int right, int bottom);

    int toValue(int position) const;
    int toSliderPos(int value) const;

    ZovSlider* slider() const { return slider_; }
    QSpinBox* editor() const { return editor_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    bool isLive() const { return live_; }

public Q_SLOTS:
    void onSliderChanged(int value);
    void onEditorChanged();
    void onParamsChanged(const QString& name);

private:
    void applyRanges();

    QHBoxLayout* row_;
    ZovSlider* slider_;
    QSpinBox* editor_;
    Params* params_;
    QString name_;
    int minimum_ = 0;
    int maximum_ = 100;
    QString minName_;
    QString maxName_;
    float scale_ = 1.0f;
    bool linear_ = true;
    bool live_ = true;
};
