#pragma once

#include <QString>
#include <memory>

class DraftData;
class QImage;

// How a canvas is to be opened: a new canvas (blank, or from a picture), an
// existing draft for editing, or an existing draft for replay only. The
// canvas copies the fields it needs when it is built.
class ImageDraftParams {
public:
    enum Kind { NewCanvas = 1, ExistingDraft = 2, ReplayDraft = 3 };
    // Limits of a canvas made from a picture, in pixels.
    static constexpr int kMinSide = 200;
    static constexpr int kMaxSide = 6000;

    // A blank canvas of that size.
    ImageDraftParams(int width, int height, int ppi, const QString& dataFolder);
    // An existing draft; `draft` is not owned. The size comes from the draft.
    ImageDraftParams(const QString& folderPath, DraftData* draft, bool replayOnly);
    // A new canvas from a picture file, loaded and converted to RGBA with
    // premultiplied alpha; its size until check() sets the target size.
    ImageDraftParams(const QString& picturePath, const QString& dataFolder);
    ~ImageDraftParams();
    ImageDraftParams(ImageDraftParams&&) noexcept;
    ImageDraftParams& operator=(ImageDraftParams&&) noexcept;

    // Sizes a picture-based record within the limits: a picture below the
    // minimum is scaled up, one above the maximum scaled down, keeping the
    // ratio. False with "图片加载失败" for a missing picture and with
    // "图片宽高比例超出限制" (the picture then dropped) when no size fits.
    bool check(QString* error);

    // The computed size for a picture of w × h: true when it fits.
    static bool fitPictureSize(int w, int h, int* outWidth, int* outHeight);

    int kind = NewCanvas;
    int width = 0;
    int height = 0;
    int ppi = 0;
    QString folderPath;
    DraftData* draft = nullptr;
    QString dataFolder;
    bool teamRoom = false;
    std::unique_ptr<QImage> picture;
};
