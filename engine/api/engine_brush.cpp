/*
 * Exposes one brush record as named parameters for editing panels. The constructor picks the
 * record's drawing form, loadParams copies its fields into the parameter bag under fixed names,
 * and onChangedF writes a changed number back through name-to-setter tables, with the flags and
 * the two integer fields handled apart from the plain numbers. loading_ keeps the copy-in from
 * being written back. loadParams, onChangedF, useEraser and the constructor hold the engine
 * runtime's mutex while touching the record. Renaming, defaults, previews and images go through
 * the brush package manager, after which the affected parameters are refreshed.
 */
#include "engine/api/engine_brush.h"

#include <QHash>
#include <cmath>
#include <cstring>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_runtime.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "foundation/mutex_guard.h"

namespace {

// Example: the bytes a, b, zero, c, d give "ab"; a string with no zero byte is used whole. The cut
// matters because fromUtf8 with an explicit length would otherwise keep the embedded zero and what
// follows.
QString text(const std::string& s) {
    // Up to the first zero byte, as the record's text is shown.
    const size_t end = s.find('\0');
    const std::string cut = end == std::string::npos ? s : s.substr(0, end);
    return QString::fromUtf8(cut.data(), int(cut.size()));
}

using FloatSetter = void (Brush::*)(float);
using BoolSetter = void (Brush::*)(bool);

// The numbers written back into the record, by parameter name.
const QHash<QString, FloatSetter>& floatFields() {
    // Both width and penWidth map to set_width, and alpha and penAlpha to set_alpha, so either
    // name edits the same field. minWidth and maxWidth are loaded but have no entry here, so a
    // panel change to them is not written back. The table is built once, on first use.
    static const QHash<QString, FloatSetter> fields = {
        {QStringLiteral("width"), &Brush::set_width},
        {QStringLiteral("penWidth"), &Brush::set_width},
        {QStringLiteral("smallWidth"), &Brush::set_smallwidth},
        {QStringLiteral("dynamicWidth"), &Brush::set_dynamicwidth},
        {QStringLiteral("alpha"), &Brush::set_alpha},
        {QStringLiteral("penAlpha"), &Brush::set_alpha},
        {QStringLiteral("smallAlpha"), &Brush::set_smallalpha},
        {QStringLiteral("dynamicAlpha"), &Brush::set_dynamicalpha},
        {QStringLiteral("smallBrushFlow"), &Brush::set_smallbrushflow},
        {QStringLiteral("brushFlow"), &Brush::set_brushflow},
        {QStringLiteral("dynamicBrushFlow"), &Brush::set_dynamicbrushflow},
        {QStringLiteral("spacing"), &Brush::set_spacing},
        {QStringLiteral("dynamicSpa"), &Brush::set_dynamicspa},
        {QStringLiteral("rotation"), &Brush::set_rotation},
        {QStringLiteral("dynamicrot"), &Brush::set_dynamicrot},
        {QStringLiteral("hardness"), &Brush::set_hardness},
        {QStringLiteral("hollowVal"), &Brush::set_hollowval},
        {QStringLiteral("texScale"), &Brush::set_texscale},
        {QStringLiteral("smallWidthPercent"), &Brush::set_smallwidthpercent},
        {QStringLiteral("smallBrushFlowPercent"), &Brush::set_smallbrushflowpercent},
    };
    return fields;
}

const QHash<QString, BoolSetter>& boolFields() {
    // Flags the panel sends as numbers: any nonzero value sets them. rgbToAlpha is not listed
    // because it sits in a wrapper message and onChangedF handles it apart.
    static const QHash<QString, BoolSetter> fields = {
        {QStringLiteral("rotFlowFinger"), &Brush::set_rotflowfinger},
        {QStringLiteral("square"), &Brush::set_square},
        {QStringLiteral("useshape"), &Brush::set_useshape},
        {QStringLiteral("shapecolor"), &Brush::set_shapecolor},
        {QStringLiteral("reverseshape"), &Brush::set_reverseshape},
        {QStringLiteral("supportPressure"), &Brush::set_supportpressure},
        {QStringLiteral("speedPress"), &Brush::set_speedpress},
        {QStringLiteral("useTex"), &Brush::set_usetex},
        {QStringLiteral("reverseTex"), &Brush::set_reversetex},
        {QStringLiteral("useTexOffset"), &Brush::set_usetexoffset},
        {QStringLiteral("transmit"), &Brush::set_transmit},
        {QStringLiteral("pressReverse"), &Brush::set_pressreverse},
        {QStringLiteral("pressUsePercent"), &Brush::set_pressusepercent},
    };
    return fields;
}

// Truncation toward zero, kept inside int32 (and NaN as 0) so a wild value
// from a slider cannot overflow the conversion.
qint32 truncated(double v) {
    // Examples: 3.9 gives 3, -3.9 gives -3, 3e10 gives 2147483647, and negative infinity gives the
    // int32 minimum.
    if (std::isnan(v)) {
        return 0;
    }
    // Casting an out-of-range double to an integer is undefined in C++, so both ends are clamped
    // before the cast.
    if (v >= 2147483647.0) {
        return 2147483647;
    }
    if (v <= -2147483648.0) {
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int before
        // negation.
        return qint32(-2147483647 - 1);
    }
    return qint32(v);
}

}  // namespace

// `package` is only stored. `slot` must outlive this object, since brush_ points into it.
EngineBrush::EngineBrush(BrushPackage* package, BrushSuper* slot)
    : Params(nullptr), package_(package), slot_(slot), brush_(nullptr) {
    {
        // A missing form is created here, while the worker may copy slots.
        MutexGuard guard(EngineRuntime::instance()->mutex());
        // mutable_brush creates the drawing form when the slot has none, which is why this runs
        // under the lock.
        brush_ = slot->mutable_brush();
    }
    // Loaded before the connect, so the initial fill cannot reach onChangedF at all.
    loadParams();
    connect(this, &Params::changedF, this, &EngineBrush::onChangedF, Qt::DirectConnection);
}

void EngineBrush::loadParams() {
    // Set for the whole fill: each setter may emit changedF, which runs onChangedF directly inside
    // this locked block; the flag makes it return before writing the same values back or taking
    // the mutex again.
    loading_ = true;
    {
        MutexGuard guard(EngineRuntime::instance()->mutex());
        const Brush& b = *brush_;
        setNumber(QStringLiteral("minWidth"), b.minwidth());
        setNumber(QStringLiteral("maxWidth"), b.maxwidth());
        setNumber(QStringLiteral("width"), b.width());
        // penWidth mirrors width, matching the shared setter in the float table.
        setNumber(QStringLiteral("penWidth"), b.width());
        setNumber(QStringLiteral("smallWidth"), b.smallwidth());
        setNumber(QStringLiteral("dynamicWidth"), b.dynamicwidth());
        setNumber(QStringLiteral("alpha"), b.alpha());
        setNumber(QStringLiteral("smallAlpha"), b.smallalpha());
        setNumber(QStringLiteral("dynamicAlpha"), b.dynamicalpha());
        setNumber(QStringLiteral("smallBrushFlow"), b.smallbrushflow());
        setNumber(QStringLiteral("brushFlow"), b.brushflow());
        setNumber(QStringLiteral("dynamicBrushFlow"), b.dynamicbrushflow());
        setNumber(QStringLiteral("spacing"), b.spacing());
        setNumber(QStringLiteral("dynamicSpa"), b.dynamicspa());
        setNumber(QStringLiteral("rotation"), b.rotation());
        setNumber(QStringLiteral("dynamicrot"), b.dynamicrot());
        setInt(QStringLiteral("rotFlowFinger"), b.rotflowfinger() ? 1 : 0);
        setNumber(QStringLiteral("hardness"), b.hardness());
        setNumber(QStringLiteral("hollowVal"), b.hollowval());
        setInt(QStringLiteral("square"), b.square() ? 1 : 0);
        setInt(QStringLiteral("useshape"), b.useshape() ? 1 : 0);
        setInt(QStringLiteral("shapecolor"), b.shapecolor() ? 1 : 0);
        setInt(QStringLiteral("reverseshape"), b.reverseshape() ? 1 : 0);
        // A record without the wrapper reads as 0, the same as a wrapper holding false.
        setInt(QStringLiteral("rgbToAlpha"), b.has_rgbtoalpha() && b.rgbtoalpha().value() ? 1 : 0);
        setInt(QStringLiteral("supportPressure"), b.supportpressure() ? 1 : 0);
        setInt(QStringLiteral("speedPress"), b.speedpress() ? 1 : 0);
        // Texts pass through text(), so each is cut at its first zero byte.
        setString(QStringLiteral("name"), text(b.name()));
        setString(QStringLiteral("icon"), text(b.iconpath()));
        setString(QStringLiteral("maskTexPath"), text(b.masktexpath()));
        setInt(QStringLiteral("useTex"), b.usetex() ? 1 : 0);
        setInt(QStringLiteral("reverseTex"), b.reversetex() ? 1 : 0);
        setInt(QStringLiteral("useTexOffset"), b.usetexoffset() ? 1 : 0);
        setString(QStringLiteral("texPath"), text(b.texpath()));
        setNumber(QStringLiteral("texScale"), b.texscale());
        // contrast and depth are integers in the record; onChangedF truncates them back.
        setInt(QStringLiteral("contrast"), b.contrast());
        setInt(QStringLiteral("depth"), b.depth());
        setInt(QStringLiteral("transmit"), b.transmit() ? 1 : 0);
        setInt(QStringLiteral("pressReverse"), b.pressreverse() ? 1 : 0);
        setInt(QStringLiteral("pressUsePercent"), b.pressusepercent() ? 1 : 0);
        setNumber(QStringLiteral("smallWidthPercent"), b.smallwidthpercent());
        setNumber(QStringLiteral("smallBrushFlowPercent"), b.smallbrushflowpercent());
    }
    loading_ = false;
}

// Runs synchronously on changedF. The lookup order is the float table, then the flag table, then
// contrast, depth and rgbToAlpha; any other name is ignored. Example: penWidth 12.5 calls
// set_width(12.5f), and contrast 7.8 stores 7.
void EngineBrush::onChangedF(const QString& name, double newVal, double /*oldVal*/) {
    if (loading_) {
        return;
    }
    MutexGuard guard(EngineRuntime::instance()->mutex());
    const auto f = floatFields().constFind(name);
    if (f != floatFields().constEnd()) {
        (brush_->*f.value())(float(newVal));
        return;
    }
    const auto b = boolFields().constFind(name);
    if (b != boolFields().constEnd()) {
        // NaN compares unequal to 0, so it counts as set.
        (brush_->*b.value())(newVal != 0.0);
        return;
    }
    if (name == QLatin1String("contrast")) {
        brush_->set_contrast(truncated(newVal));
    } else if (name == QLatin1String("depth")) {
        brush_->set_depth(truncated(newVal));
    } else if (name == QLatin1String("rgbToAlpha")) {
        // mutable_rgbtoalpha creates the wrapper on the first write, so from then on
        // has_rgbtoalpha is true even when the value is false.
        brush_->mutable_rgbtoalpha()->set_value(newVal != 0.0);
    }
}

QString EngineBrush::name() const {
    return text(brush_->name());
}

bool EngineBrush::isBuildIn() const {
    return brush_->buildin();
}

void EngineBrush::saveAsDefault() {
    BrushPkgManager::instance()->saveAsDefault(brush_);
}

void EngineBrush::resetToDefault() {
    // The manager restores the record, and loadParams then refreshes every parameter from it
    // without writing anything back.
    BrushPkgManager::instance()->resetBrush(brush_);
    loadParams();
}

void EngineBrush::rename(const QString& newName) {
    BrushPkgManager::instance()->renameBrush(brush_, newName);
    // The parameter follows the manager's rename; "name" has no case in onChangedF, so nothing is
    // written back from here.
    setString(QStringLiteral("name"), newName);
}

QString EngineBrush::previewPath() const {
    return BrushPkgManager::instance()->previewPath(brush_);
}

QString EngineBrush::setImage(const QString& path, bool isTexture, bool fromBuiltinSet) {
    // On failure the parameters are left unchanged and an empty string is returned.
    if (!BrushPkgManager::instance()->setBrushImage(brush_, path, isTexture, fromBuiltinSet)) {
        return QString();
    }
    // The value shown is what the record now holds, which can differ from `path`.
    const QString value = text(isTexture ? brush_->texpath() : brush_->masktexpath());
    setString(isTexture ? QStringLiteral("texPath") : QStringLiteral("maskTexPath"), value);
    EngineRuntime::instance()->requestPreviewRepaint();
    return value;
}

QString EngineBrush::setMaskTexPath(const QString& path, bool fromBuiltinSet) {
    return setImage(path, false, fromBuiltinSet);
}

QString EngineBrush::setTexPath(const QString& path, bool fromBuiltinSet) {
    return setImage(path, true, fromBuiltinSet);
}

void EngineBrush::useEraser(bool erase) {
    MutexGuard guard(EngineRuntime::instance()->mutex());
    // This only changes which form later edits go to; the parameters keep showing the previous
    // form until the caller runs loadParams. mutable_brusheraser creates the eraser form if it is
    // missing.
    brush_ = erase ? slot_->mutable_brusheraser() : slot_->mutable_brush();
}
