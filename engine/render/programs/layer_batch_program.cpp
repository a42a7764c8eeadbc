/*
 * Builds, for each sequence of blend modes, one fragment shader that lays up to kMaxLayers layer
 * textures over the picture in a single pass. The constructor clamps the count, replaces any
 * invalid mode with mode 0, then builds. editFragmentSource fills two markers in layerbatch.fsh:
 * one with the samplers, the opacity array and the blend functions cut from each used mode's blend
 * shader, the other with one lay() call for each layer, bottom first. keyOf gives each sequence
 * and way of reading the picture a distinct byte key.
 */
#include "engine/render/programs/layer_batch_program.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>

#include "engine/render/programs/blend_program.h"
#include "foundation/encrypted_file.h"

namespace {

const QByteArray kMarker = QByteArrayLiteral("//@BLEND_MODES@");
const QByteArray kLayersMarker = QByteArrayLiteral("//@LAYERS@");
const QByteArray kBegin = QByteArrayLiteral("// ---- blend mode ----");
const QByteArray kEnd = QByteArrayLiteral("// ---- end of blend mode ----");
constexpr int kModes = 11;  // the blend shaders' modes; the fixed-function ones follow

}  // namespace

int LayerBatchProgram::maxLayers() {
    // The picture takes one unit. Every OpenGL 3.0 context has sixteen; the
    // software rasterizer has thirty-two, and each unit more spares a pass a
    // wait for the one before it.
    static int layers = 0;
    if (layers == 0) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        GLint units = 16;
        if (context) {
            context->functions()->glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        }
        layers = std::min(std::max(int(units) - 1, 15), int(kMaxLayers));
    }
    return layers;
}

LayerBatchProgram::LayerBatchProgram(const int* modes, int count, bool fetch) : fetch_(fetch) {
    // Examples: count 0 becomes 1 and count 40 becomes 31. With a null modes array, or a mode
    // outside 0 to kFixedLinearDodge, the layer is laid as mode 0.
    count_ = std::min(std::max(count, 1), int(kMaxLayers));
    for (int i = 0; i < count_; ++i) {
        const int mode = (modes && i < count) ? modes[i] : 0;
        modes_[i] = mode >= 0 && mode <= kFixedLinearDodge ? mode : 0;
    }
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void LayerBatchProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("layerbatch.fsh"));
}

QByteArray LayerBatchProgram::keyOf(const int* modes, int count, bool fetch) {
    QByteArray key;
    for (int i = 0; i < count; ++i) {
        // Each mode becomes one byte. Example: modes {0, 3} read from the texture give the three
        // bytes 0, 3 and 't'.
        key.append(char(modes[i]));
    }
    key.append(fetch ? 'f' : 't');
    return key;
}

QByteArray LayerBatchProgram::editFragmentSource(const QByteArray& body) const {
    // The blend shaders' own blend functions of the modes this batch lays,
    // renamed by mode, so that the batch computes exactly what each shader
    // computes; the others are left out. blendColor0 is always there: it
    // ends the dispatch.
    if (!body.contains(kMarker) || !body.contains(kLayersMarker)) {
        return QByteArray();  // fails to compile: the canvas keeps the layer passes
    }
    // Only entry 0 starts true and the rest are zero. The fixed-function modes 11 to 13 fail the
    // test below and get no blend function.
    bool used[kModes] = {true};
    for (int i = 0; i < count_; ++i) {
        if (modes_[i] < kModes) {
            used[modes_[i]] = true;
        }
    }
    QByteArray modes;
    for (int i = 0; i < count_; ++i) {
        modes += "uniform sampler2D layer" + QByteArray::number(i) + ";\n";
    }
    modes += "uniform float layerOpacity[" + QByteArray::number(count_) + "];\n";
    for (int mode = 0; mode < kModes; ++mode) {
        if (!used[mode]) {
            continue;
        }
        const QByteArray file =
            readEncryptedFile(shaderPath(BlendProgram::fragmentFileForMode(mode)), true, true);
        const int begin = file.indexOf(kBegin);
        const int end = file.indexOf(kEnd);
        if (begin < 0 || end < begin) {
            return QByteArray();  // fails to compile: the canvas keeps the layer passes
        }
        // Takes the text strictly between the two section markers, without the begin marker
        // itself.
        QByteArray section = file.mid(begin + kBegin.size(), end - begin - kBegin.size());
        // Every blend shader names its function blendColor, so renaming by mode keeps the copied
        // functions from clashing.
        section.replace("vec3 blendColor(", "vec3 blendColor" + QByteArray::number(mode) + "(");
        modes += section;
    }
    modes += "vec3 blendColorOf(int mode, vec3 cb, vec3 cs) {\n";
    // Mode 0 gets no branch because it is the final return. Example: modes {0, 5} produce one
    // branch, for 5, and then the blendColor0 return.
    for (int mode = 1; mode < kModes; ++mode) {
        if (!used[mode]) {
            continue;
        }
        modes += "    if (mode == " + QByteArray::number(mode) + ") {\n        return blendColor" +
                 QByteArray::number(mode) + "(cb, cs);\n    }\n";
    }
    modes += "    return blendColor0(cb, cs);\n}\n";
    QByteArray layers;
    for (int i = 0; i < count_; ++i) {
        const QByteArray n = QByteArray::number(i);
        layers += "    p = lay(p, texture(layer" + n + ", vTexcoord), " +
                  QByteArray::number(modes_[i]) + ", layerOpacity[" + n + "]);\n";
    }
    QByteArray out = body;
    out.replace(kMarker, modes);
    out.replace(kLayersMarker, layers);
    // A program built with fetch has its text passed through withFramebufferFetch.
    return fetch_ ? withFramebufferFetch(out) : out;
}

void LayerBatchProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    pictureTexLocation_ = uniformLocation("pictureTex");
    for (int i = 0; i < count_; ++i) {
        const QByteArray name = "layer" + QByteArray::number(i);
        layerLocations_[i] = uniformLocation(name.constData());
    }
    layerOpacityLocation_ = uniformLocation("layerOpacity");
}

void LayerBatchProgram::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, count_ + 1);
    // The count_ + 1 units are the picture's unit 0 and the layers' units 1 to count_; afterwards
    // unit 0 is left as the active unit.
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

LayerBatchProgram* LayerBatchProgram::setLayers(const GLuint* textures, const float* opacities) {
    for (int i = 0; i < count_; ++i) {
        // textures and opacities must each hold at least count_ entries; layer i goes to unit i +
        // 1 because unit 0 is the picture's.
        setSampler(layerLocations_[i], i + 1, textures[i]);
    }
    glUniform1fv(layerOpacityLocation_, count_, opacities);
    return this;
}
