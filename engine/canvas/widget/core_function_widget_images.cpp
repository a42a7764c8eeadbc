// Pictures of the composed canvas: the cover of a saved draft, the images of
// exports. The composition is read back scaled to the asked size and laid
// over the background; in a room, where the members' name tags go on top, it
// is assembled in the scratch surface first.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

std::unique_ptr<QImage> CoreFunctionWidget::renderCanvasImage(float scale, bool transparent,
                                                              const QRectF* crop) {
    CanvasMemberTable* table = memberTable_.get();
    if (!canvasReady_ || !view_ || !compositor_ || !scratchSurface_ || !table->canvasLayer) {
        return nullptr;
    }
    GlContextGuard guard(this);
    if (scale > 1.0f) {
        scale = 1.0f;
    } else if (!(scale > 0.0f)) {
        scale = 0.1f;
    }
    const int width = scratchSurface_->width();
    const int height = scratchSurface_->height();
    int outWidth = int(float(width) * scale);
    int outHeight = int(float(height) * scale);
    // A crop narrows the picture by its margins; the whole canvas is still
    // fitted into what is left.
    if (crop && crop->left() < crop->right() && crop->top() < crop->bottom() &&
        (crop->left() > 0 || crop->top() > 0 || crop->right() < 1 || crop->bottom() < 1)) {
        outWidth = int(outWidth - 2.0 * crop->left() * outWidth);
        outHeight = int(outHeight - 2.0 * crop->top() * outHeight);
    }
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) {
        return nullptr;
    }

    drawFrame();
    const bool clearGround = transparent && isBackgroundHidden();
    Layer* canvas = table->canvasLayer;
    if (!inTeamRoom_) {
        // Nothing is drawn over the composition outside rooms: it is read
        // back scaled straight from the canvas layer and laid over the
        // background here, which spares three passes over the whole canvas.
        // (Scaling and laying over one colour commute.)
        std::unique_ptr<QImage> picture(canvas->toImage(outWidth, outHeight, false));
        if (!picture || picture->isNull() || clearGround) {
            return picture;
        }
        auto image = std::make_unique<QImage>(picture->size(), picture->format());
        image->fill(QColor::fromRgba(backgroundColor()));
        QPainter painter(image.get());
        painter.drawImage(0, 0, *picture);
        painter.end();
        return image;
    }
    if (clearGround) {
        scratchSurface_->clear(nullptr, true, true);
    } else {
        scratchSurface_->fill(backgroundColor());
    }
    view_->setTargetSize(float(canvas->width()), float(canvas->height()), true);
    view_->setTextureFilter(canvas->textureId(), GL_NEAREST);
    scratchSurface_->drawTexture(canvas->surface()->renderTexture(), 1.0f, true, 0, false);
    view_->setTextureFilter(canvas->textureId(), GL_LINEAR);
    if (inTeamRoom_) {
        compositor_->renderNameTags(int(scratchSurface_->textureId()), view_, table, true);
    }
    std::unique_ptr<QImage> image(scratchSurface_->toImage(outWidth, outHeight, false));
    scratchSurface_->clear(nullptr, true, true);
    view_->setTargetSize(float(widgetWidth_), float(widgetHeight_), false);
    if (image && image->isNull()) {
        image.reset();
    }
    return image;
}

std::unique_ptr<QImage> CoreFunctionWidget::renderCanvasImageLimited(qint64 budget,
                                                                     bool transparent,
                                                                     bool cropToFrame) {
    const double bytes = 4.0 * double(frameWidth_) * double(frameHeight_);
    const float scale = (bytes > 0 && double(budget) < bytes)
                            ? float(std::sqrt(double(std::max<qint64>(budget, 0)) / bytes))
                            : 1.0f;
    if (cropToFrame && aspectMargins_ && (aspectMargins_[0] != 0 || aspectMargins_[1] != 0)) {
        const QRectF crop(QPointF(aspectMargins_[0], aspectMargins_[1]),
                          QPointF(1.0 - aspectMargins_[0], 1.0 - aspectMargins_[1]));
        return renderCanvasImage(scale, transparent, &crop);
    }
    return renderCanvasImage(scale, transparent, nullptr);
}
