/*
 * Layer pairs a LayerInfo record with a PaintSurface; the record holds the id, name, visibility,
 * locks, opacity, clip mask and blend mode, and the surface holds the pixels. The layer owns both
 * and deletes them on destruction. Record getters answer defaults without a record, while the
 * record setters expect one to exist. Pixel and dirty-area methods forward to the surface,
 * answering null, 0 or doing nothing without one.
 */
#include "engine/render/layer.h"

#include <QUuid>

#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"

Layer::Layer(LayerInfo* info, PaintSurface* surface) : info_(info), surface_(surface) {}

// A new layer gets a fresh braceless UUID as its id and is visible at opacity 1.
Layer* Layer::create(RenderView* view, QOpenGLVertexArrayObject* vao, VertexArrayPool* pool) {
    auto* info = new LayerInfo;
    info->set_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    info->set_visible(true);
    info->set_opacity(1.0f);
    return new Layer(info, new PaintSurface(view, vao, nullptr, pool));
}

Layer* Layer::fromInfo(RenderView* view, QOpenGLVertexArrayObject* vao, const LayerInfo& info,
                       VertexArrayPool* pool) {
    // The record is copied, so the caller keeps ownership of `info`.
    auto* copy = new LayerInfo;
    copy->CopyFrom(info);
    return new Layer(copy, new PaintSurface(view, vao, nullptr, pool));
}

Layer::~Layer() {
    delete info_;
    delete surface_;
}

void Layer::setInfo(LayerInfo* info) {
    // With the same pointer, returning here stops the record being deleted while it is still held.
    // Any other record is owned from now on, and the old one is deleted.
    if (info == info_) {
        return;
    }
    delete info_;
    info_ = info;
}

std::string Layer::id() const {
    return info_ ? info_->id() : std::string();
}
void Layer::setId(const std::string& id) {
    info_->set_id(id);
}
std::string Layer::name() const {
    return info_ ? info_->name() : std::string();
}
void Layer::setName(const std::string& name) {
    info_->set_name(name);
}
bool Layer::isVisible() const {
    return info_ && info_->visible();
}

void Layer::setVisible(bool visible) {
    // The hide/show signal fires only on a real change.
    if (info_->visible() == visible) {
        return;
    }
    info_->set_visible(visible);
    Q_EMIT layerHideShow(visible);
}

bool Layer::isLock() const {
    return info_ && info_->islock();
}
void Layer::setLock(bool lock) {
    info_->set_islock(lock);
}
bool Layer::isLockAlpha() const {
    return info_ && info_->islockalpha();
}
void Layer::setLockAlpha(bool lock) {
    info_->set_islockalpha(lock);
}
float Layer::opacity() const {
    return info_ ? info_->opacity() : 0.0f;
}
void Layer::setOpacity(float opacity) {
    info_->set_opacity(opacity);
}
int Layer::clipMaskType() const {
    return info_ ? int(info_->clipmasktype()) : 0;
}

void Layer::setClipMaskType(int type) {
    info_->set_clipmasktype(LayerInfo::ClipMaskType(type));
}

int Layer::clipMaskGroupId() const {
    return info_ ? info_->clipmaskgroupid() : 0;
}
void Layer::setClipMaskGroupId(int id) {
    info_->set_clipmaskgroupid(id);
}
int Layer::mpKey() const {
    return info_ ? info_->mpkey() : 0;
}
void Layer::setMpKey(int key) {
    info_->set_mpkey(key);
}
// The blend mode is read from the surface, not the record, so a layer without a surface answers 0.
int Layer::blendMode() const {
    return surface_ ? surface_->blendMode() : 0;
}

void Layer::setBlendMode(int mode) {
    // Proto3 enums are open: a mode from a newer peer is kept as it is and
    // drawn as normal by the blend programs.
    info_->set_blendmodel(LayerInfo::BlendMode(mode));
    if (surface_) {
        surface_->setBlendMode(mode);
    }
}

// Visibility goes through setVisible so its signal fires on change. The locks and name are written
// directly, and opacity, blend mode and clip mask are left as they are.
void Layer::restoreInfos(const CanNotRedoInfos& infos) {
    setVisible(infos.visible());
    info_->set_islockalpha(infos.islockalpha());
    info_->set_islock(infos.islock());
    info_->set_name(infos.name());
}

unsigned Layer::textureId() const {
    return surface_ ? surface_->textureId() : 0;
}
int Layer::width() const {
    return surface_ ? surface_->width() : 0;
}
int Layer::height() const {
    return surface_ ? surface_->height() : 0;
}

void Layer::setSize(int width, int height) {
    if (surface_) {
        surface_->setSize(width, height);
    }
}

void Layer::clear(bool resetDirty) {
    if (surface_) {
        surface_->clear(nullptr, true, resetDirty);
    }
}

void Layer::drawIntoWith(PaintSurface* scratch, int axis) {
    if (surface_) {
        // The surface gets the opacity stored in the record.
        surface_->drawInto(opacity(), scratch, axis);
    }
}

uchar* Layer::readPixelsIn(const IntRect* rect) {
    return surface_ ? surface_->readPixelsIn(rect) : nullptr;
}

uchar* Layer::readPixelsIntoBuffer(uchar* buffer) {
    // This reads the whole layer, from (0, 0) over its full size.
    return surface_ ? surface_->readPixelsInto(0, 0, width(), height(), buffer) : nullptr;
}

uchar* Layer::readRectInto(int x, int y, int w, int h) {
    return surface_ ? surface_->readPixelsInto(x, y, w, h, nullptr) : nullptr;
}

uchar* Layer::readRegionVia(const IntRect* region, uchar* buffer, PaintSurface* scratch) {
    return surface_ ? surface_->readRegionVia(region, buffer, scratch) : nullptr;
}

bool Layer::writePixels(uchar* buffer) {
    if (!surface_) {
        // With no surface, the buffer is freed here with delete[], so it must come from new[] and
        // is gone after the call.
        delete[] buffer;
        return false;
    }
    return surface_->writePixels(buffer);
}

bool Layer::writePixelsIn(uchar* buffer, const IntRect* rect) {
    if (!surface_) {
        delete[] buffer;
        return false;
    }
    return surface_->writePixelsIn(buffer, rect);
}

void Layer::setPixelsIn(uchar* buffer, int x, int y, int w, int h) {
    if (!surface_) {
        delete[] buffer;
        return;
    }
    surface_->setPixels(buffer, x, y, w, h);
}

QImage* Layer::toImage(int maxWidth, int maxHeight, bool useDirty) {
    return surface_ ? surface_->toImage(maxWidth, maxHeight, useDirty) : nullptr;
}

void Layer::addDirtyRect(const IntRect* rect, bool markModified) {
    if (surface_ && rect) {
        // A null rect is ignored.
        surface_->addDirtyRect(rect, markModified);
    }
}

void Layer::addDirtyRectOf(const Layer* other, bool markModified) {
    if (surface_ && other) {
        surface_->addDirtyRectOf(other->surface_, markModified);
    }
}

IntRect* Layer::dirtyRect() {
    return surface_ ? surface_->dirtyRect() : nullptr;
}

void Layer::setDirtyRect(const IntRect* rect, bool markModified) {
    if (surface_) {
        surface_->setDirtyRect(rect, markModified);
    }
}

void Layer::setDirtyBounds(int left, int top, int right, int bottom, bool markModified) {
    if (surface_) {
        surface_->setDirtyBounds(left, top, right, bottom, markModified);
    }
}

bool Layer::isModified() const {
    return surface_ && surface_->isModified();
}

void Layer::setModified(bool modified) {
    if (surface_) {
        surface_->setModified(modified);
    }
}

void Layer::blendOnto(PaintSurface* source, PaintSurface* scratch, float opacity, int kind,
                      int blendMode) {
    if (!source || !surface_) {
        return;
    }
    // Alpha lock applies only when `kind` is 0 or below. The surface gets both the given opacity
    // and the layer's own.
    surface_->blendOnto(source, scratch, opacity, this->opacity(), isLockAlpha() && kind <= 0,
                        blendMode);
}
