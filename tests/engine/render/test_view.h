/*
 * Gives render-pass tests a RenderView for a 1:1 canvas. The constructor builds a y-down
 * orthographic projection and fixed full-canvas quads and texture-coordinate sets, which the
 * overrides hand out by pointer. The preview geometry, target matrix and spare sampler keep their
 * defaults until their setters run. The blend and filter overrides issue GL calls directly.
 */
#pragma once

#include <QOpenGLFunctions>
#include <algorithm>

#include "engine/render/render_view.h"

// The canvas view as the render passes see it, for a canvas shown 1:1: the
// projections, quads and texture-coordinate sets of the view geometry.
class TestView : public RenderView, protected QOpenGLFunctions {
public:
    // initializeOpenGLFunctions needs a current OpenGL context, so construct this only while one
    // is bound; the inset geometry is the same full-canvas rectangle as the main quad.
    TestView(int width, int height) : width_(float(width)), height_(float(height)) {
        initializeOpenGLFunctions();
        projection_ = targetProjection(width, height);
        quad(quad_, 0, 0, width_, height_);
        quad(inset_, 0, 0, width_, height_);
        // Each set is six u,v pairs, one per vertex written by quad. plain gives the top-left
        // vertex v=1, mirrored also swaps u, and unflipped puts v=0 at the top.
        const float plain[12] = {0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0};
        const float mirrored[12] = {1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0};
        const float unflipped[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
        std::copy(plain, plain + 12, tex_);
        std::copy(plain, plain + 12, insetTex_);
        std::copy(mirrored, mirrored + 12, mirrored_);
        std::copy(unflipped, unflipped + 12, unflipped_);
    }

    // Writes two triangles, (l,t),(l,b),(r,t) and (r,t),(l,b),(r,b), as 18 x,y,z floats with z=0,
    // so q needs room for 18 floats.
    static void quad(float* q, float l, float t, float r, float b) {
        const float v[18] = {l, t, 0, l, b, 0, r, t, 0, r, t, 0, l, b, 0, r, b, 0};
        std::copy(v, v + 18, q);
    }

    float canvasWidth() const override { return width_; }
    float canvasHeight() const override { return height_; }
    QMatrix4x4& projectionMatrix() override { return projection_; }
    // Puts y=0 at the top edge: for h=100, y=0 scales to 0, moves to 100 and lands at clip +1,
    // while y=100 ends at -1.
    QMatrix4x4 targetProjection(int w, int h) override {
        QMatrix4x4 m;
        m.ortho(0, float(w), 0, float(h), -1, 1);
        m.translate(0, float(h), 0);
        m.scale(1, -1, 1);
        return m;
    }
    QMatrix4x4& previewProjection() override { return preview_; }
    float* previewQuad() override { return previewQuad_; }
    // Until this runs, previewProjection is the identity and previewQuad is all zeros.
    void setPreviewSize(int w, int h) {
        preview_ = targetProjection(w, h);
        quad(previewQuad_, 0, 0, float(w), float(h));
    }
    float* quadVertices() override { return quad_; }
    float* quadTexCoords() override { return tex_; }
    float* geometryArray2() override { return inset_; }
    float* geometryArray4() override { return insetTex_; }
    float* geometryArray5() override { return mirrored_; }
    float* geometryArray6() override { return unflipped_; }
    // QRect::right is left+width-1, so QRect(0,0,10,10) over w=h=100 gives u 0..0.09 and v
    // 1..0.91. Every call returns the same buffer and overwrites the previous result.
    float* rectTexCoords(const QRect& r, float w, float h) override {
        const float l = r.left() / w, rr = r.right() / w;
        const float t = 1 - r.top() / h, b = 1 - r.bottom() / h;
        const float v[12] = {l, t, l, b, rr, t, rr, t, l, b, rr, b};
        std::copy(v, v + 12, rectTex_);
        return rectTex_;
    }
    // Centres a w-by-h target on the canvas, shrunk to fit when fit is set. The offset is divided
    // by s because the translation is applied after the scale. Example: canvas 200x100, target
    // 100x100, fit gives s=1 and an x offset of 50.
    void setTargetSize(float w, float h, bool fit) override {
        float s = 1;
        if (fit) {
            s = std::min(width_ / w, height_ / h);
        }
        target_.setToIdentity();
        target_.scale(s, s, 1);
        target_.translate((width_ - s * w) * 0.5f / s, (height_ - s * h) * 0.5f / s, 0);
    }
    // count is the number of floats in interleaved x,y pairs; a null array or a non-positive or
    // odd count leaves the array untouched.
    void mapThroughTargetMatrix(float* points, int count) override {
        if (!points || count <= 0 || count % 2) {
            return;
        }
        for (int i = 0; i < count; i += 2) {
            const QVector3D p = target_.map(QVector3D(points[i], points[i + 1], 0));
            points[i] = p.x();
            points[i + 1] = p.y();
        }
    }
    // useDestAlpha makes GL_DST_ALPHA the source factor in place of GL_ONE for kinds 2, 3 and the
    // default; kind 1 ignores it.
    void setBlendFunc(int kind, bool useDestAlpha) override {
        switch (kind) {
            case 1:
                glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case 2:
                glBlendFunc(useDestAlpha ? GL_DST_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_COLOR);
                break;
            case 3:
                if (useDestAlpha) {
                    glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                } else {
                    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                }
                break;
            default:
                glBlendFunc(useDestAlpha ? GL_DST_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
    }
    void setBlendKind(int kind) override { setBlendFunc(kind, false); }
    // Sets one filter for both minification and magnification, then unbinds, leaving unit 0 active
    // with no 2D texture bound.
    void setTextureFilter(GLuint texture, GLint filter) override {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Returns the pointer setSpareSampler last stored, which is null until then.
    StrokeSampler* spareSampler() override { return sampler_; }
    void setSpareSampler(StrokeSampler* s) { sampler_ = s; }

private:
    float width_, height_;
    QMatrix4x4 projection_, preview_, target_;
    float quad_[18], inset_[18], previewQuad_[18] = {};
    float tex_[12], insetTex_[12], mirrored_[12], unflipped_[12], rectTex_[12];
    StrokeSampler* sampler_ = nullptr;
};
