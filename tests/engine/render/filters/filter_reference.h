#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

// CPU references of the filter shaders under engine/resource/shader/filters.
// Each function computes, in 32-bit floats, the formula its shader documents
// and rounds to 8 bits where the GPU stores a pass, so a GPU result must match
// within a level or two per channel.
//
// Images are premultiplied RGBA, 8 bits a channel, in GL row order: row 0 is
// the bottom row of the picture, as the surfaces read back. Where a filter
// speaks of the picture's top or of cells from its top-left corner, the
// picture row is height - 1 - row.
class FilterReference {
public:
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<quint8> bytes;  // width * height * 4

        Image() = default;
        Image(int w, int h) : width(w), height(h), bytes(size_t(w) * h * 4, 0) {}
        // Pixel (x, row) as four floats 0..1; coordinates are clamped to the
        // edge, as the textures are (GL_CLAMP_TO_EDGE).
        std::array<float, 4> at(int x, int row) const;
        // Linear filtering at texture coordinates (u, v), clamped to the edge.
        std::array<float, 4> sample(float u, float v) const;
        void set(int x, int row, const std::array<float, 4>& rgba);
        // A top-down picture of the image, for writing next to a failing test.
        QImage toImage() const;
    };

    static Image opposition(const Image& src);
    static Image brightToTrans(const Image& src);
    static Image luminance(const Image& src, float thresh);
    // One direction of the blur (the shader's single draw).
    static Image gaussianPass(const Image& src, bool horizontal, float step,
                              const std::vector<float>& weights, bool premul);
    // Both directions, as gaussianBlur runs them; size is already clamped.
    static Image gaussianBlur(const Image& src, int step, int size, bool last);
    // The picture bloom leaves in its target: base plus the blurred bright
    // parts of src (spread already clamped).
    static Image bloom(const Image& base, const Image& src, int spread, float lighten);
    static Image mosaic(const Image& src, float cellSize);
    static Image sharpen(const Image& src, float strength);
    static Image emboss(const Image& src, const std::array<float, 9>& kernel);
    static Image colorElements(const Image& src, float brightness, float contrast, float saturation,
                               float hue);
    static Image colorBalance(const Image& src, const std::array<float, 3>& shadows,
                              const std::array<float, 3>& midtones,
                              const std::array<float, 3>& highlights, bool preserveLuminosity);
    static Image grain(const Image& src, float strength);
    static Image grid(const Image& src, bool getLine, float edgeW, float gridDist, bool colorGrid);
    static Image dispersion(const Image& src, float strength, float centerX, float centerY);
    static Image oil(const Image& src, float strength);

    // Largest difference of any channel, and how many pixels differ by more
    // than `tolerance` in some channel.
    static int maxDifference(const Image& a, const Image& b, int tolerance, int* pixelsOver);
};
