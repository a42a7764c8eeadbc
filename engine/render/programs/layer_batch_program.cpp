#include "engine/render/programs/layer_batch_program.h"

#include <QMatrix4x4>

#include "engine/render/programs/blend_program.h"
#include "foundation/encrypted_file.h"

namespace {

const QByteArray kMarker = QByteArrayLiteral("//@BLEND_MODES@");
const QByteArray kBegin = QByteArrayLiteral("// ---- blend mode ----");
const QByteArray kEnd = QByteArrayLiteral("// ---- end of blend mode ----");
constexpr int kModes = 11;

}  // namespace

LayerBatchProgram::LayerBatchProgram() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void LayerBatchProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("layerbatch.fsh"));
}

QByteArray LayerBatchProgram::editFragmentSource(const QByteArray& body) const {
    // Each blend shader's own blend function, renamed by its mode, so that
    // the batch computes exactly what that shader computes.
    QByteArray modes;
    for (int mode = 0; mode < kModes; ++mode) {
        const QByteArray file =
            readEncryptedFile(shaderPath(BlendProgram::fragmentFileForMode(mode)), true, true);
        const int begin = file.indexOf(kBegin);
        const int end = file.indexOf(kEnd);
        if (begin < 0 || end < begin) {
            return QByteArray();  // fails to compile: the canvas keeps the layer passes
        }
        QByteArray section = file.mid(begin + kBegin.size(), end - begin - kBegin.size());
        section.replace("vec3 blendColor(", "vec3 blendColor" + QByteArray::number(mode) + "(");
        modes += section;
    }
    modes += "vec3 blendColorOf(int mode, vec3 cb, vec3 cs) {\n";
    for (int mode = 1; mode < kModes; ++mode) {
        modes += "    if (mode == " + QByteArray::number(mode) + ") {\n        return blendColor" +
                 QByteArray::number(mode) + "(cb, cs);\n    }\n";
    }
    modes += "    return blendColor0(cb, cs);\n}\n";
    QByteArray out = body;
    out.replace(kMarker, modes);
    return out;
}

void LayerBatchProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    pictureTexLocation_ = uniformLocation("pictureTex");
    for (int i = 0; i < kMaxLayers; ++i) {
        const QByteArray name = "layer" + QByteArray::number(i);
        layerLocations_[i] = uniformLocation(name.constData());
    }
    layerCountLocation_ = uniformLocation("layerCount");
    layerModeLocation_ = uniformLocation("layerMode");
    layerOpacityLocation_ = uniformLocation("layerOpacity");
}

void LayerBatchProgram::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, kMaxLayers + 1);
    glActiveTexture(GL_TEXTURE0);
}

LayerBatchProgram* LayerBatchProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

LayerBatchProgram* LayerBatchProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

LayerBatchProgram* LayerBatchProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

LayerBatchProgram* LayerBatchProgram::setPicture(GLuint texture) {
    setSampler(pictureTexLocation_, 0, texture);
    return this;
}

LayerBatchProgram* LayerBatchProgram::setLayers(const GLuint* textures, const int* modes,
                                                const float* opacities, int count) {
    count = std::min(std::max(count, 0), int(kMaxLayers));
    for (int i = 0; i < kMaxLayers; ++i) {
        // Unused slots still name a unit of their own, with no texture.
        setSampler(layerLocations_[i], i + 1, i < count ? textures[i] : 0);
    }
    glUniform1i(layerCountLocation_, count);
    int m[kMaxLayers] = {};
    float o[kMaxLayers] = {};
    for (int i = 0; i < count; ++i) {
        m[i] = modes[i];
        o[i] = opacities[i];
    }
    glUniform1iv(layerModeLocation_, kMaxLayers, m);
    glUniform1fv(layerOpacityLocation_, kMaxLayers, o);
    return this;
}
