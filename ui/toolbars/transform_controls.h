#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class QObject;
class QPushButton;
class QWidget;
class RadioGroup;

// The controls that the selection, free transform, image and text bars share
// while the engine holds content in its transform state.
namespace transform_controls {

// "水平翻转" and "垂直翻转" (flipTransform true / false on the current work).
void addFlipButtons(QBoxLayout* row, QObject* owner);
// The four deformation modes ("标准" checked); choosing one sends it to the
// current work.
RadioGroup* addDeformationChoice(QBoxLayout* row, QObject* owner);
// "当前图层" (checked) and "新的图层"; choosing one sends it to the current
// work with the refusal callback, which the engine calls at the layer limit.
RadioGroup* addPlaceChoice(QBoxLayout* row, QObject* owner, const std::function<void()>* refused);
// The divider: a 1 x 20 widget named "line".
QWidget* divider();
// An icon-only "btn-normal" button.
QPushButton* iconButton(const QString& icon);

}  // namespace transform_controls
