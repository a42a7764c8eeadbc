/*
 * Holds the opening parameters of a canvas and, for a canvas made from a picture, loads the
 * picture and fits its size. check() runs fitPictureSize on the loaded picture and stores the
 * resulting size. When no size inside the limits keeps the ratio, it drops the picture.
 */
#include "engine/history/image_draft_params.h"

#include <QImage>
#include <algorithm>

ImageDraftParams::ImageDraftParams(int w, int h, int p, const QString& data)
    : kind(NewCanvas), width(w), height(h), ppi(p), dataFolder(data) {}

ImageDraftParams::ImageDraftParams(const QString& folder, DraftData* d, bool replayOnly)
    : kind(replayOnly ? ReplayDraft : ExistingDraft), folderPath(folder), draft(d) {}

// A picture that fails to load leaves width and height at 0 but is still stored, so check()
// reports the failure.
ImageDraftParams::ImageDraftParams(const QString& picturePath, const QString& data)
    : kind(NewCanvas), ppi(300), dataFolder(data) {
    std::unique_ptr<QImage> image(new QImage(picturePath));
    if (!image->isNull()) {
        image->convertTo(QImage::Format_RGBA8888_Premultiplied);
        width = image->width();
        height = image->height();
    }
    picture = std::move(image);
}

ImageDraftParams::~ImageDraftParams() = default;
ImageDraftParams::ImageDraftParams(ImageDraftParams&&) noexcept = default;
ImageDraftParams& ImageDraftParams::operator=(ImageDraftParams&&) noexcept = default;

// For example, 100 × 400 becomes 200 × 800, and 8000 × 4000 becomes 6000 × 3000. For 100 × 7000
// the result is 200 × 14000, over the maximum, so false.
bool ImageDraftParams::fitPictureSize(int w, int h, int* outWidth, int* outHeight) {
    const double minSide = kMinSide;
    const double maxSide = kMaxSide;
    // Products are truncated toward zero; the double range holds them all.
    auto trunc = [](double v) { return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v); };
    int nw = w;
    int nh = h;
    bool fits;
    // A side below the minimum takes precedence even when the other side is above the maximum.
    if (w < kMinSide || h < kMinSide) {
        if (w > h) {
            nh = kMinSide;
            nw = trunc(w * (minSide / h));
        } else {
            nw = kMinSide;
            nh = trunc(h * (minSide / w));
        }
        fits = std::max(nw, nh) <= kMaxSide;
    } else if (w <= kMaxSide && h <= kMaxSide) {
        fits = true;
    } else {
        if (w < h) {
            nh = kMaxSide;
            nw = trunc(w * (maxSide / h));
        } else {
            nw = kMaxSide;
            nh = trunc(h * (maxSide / w));
        }
        fits = std::min(nw, nh) >= kMinSide;
    }
    *outWidth = nw;
    *outHeight = nh;
    return fits;
}

bool ImageDraftParams::check(QString* error) {
    if (!picture || picture->isNull() || picture->width() <= 0 || picture->height() <= 0) {
        if (error)
            *error = QStringLiteral("图片加载失败");
        return false;
    }
    int w = 0;
    int h = 0;
    const bool fits = fitPictureSize(picture->width(), picture->height(), &w, &h);
    width = w;
    height = h;
    if (fits)
        return true;
    // width and height keep the unfitting computed size even though the picture is dropped.
    picture.reset();
    if (error)
        *error = QStringLiteral("图片宽高比例超出限制");
    return false;
}
