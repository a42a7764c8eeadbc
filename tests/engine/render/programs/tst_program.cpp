/*
 * Qt Test suite that runs the shader programs and their ProgramCache against a real OpenGL context
 * and checks what they report. A table of ProgramShape entries records, for each cached program,
 * its shader resources, buffer count, the texture units release clears, and its attribute and
 * uniform names. Data-driven tests take each row's name, fetch the program from the cache and
 * compare it with the row. Other tests cover cache identity across a share group, the bounded
 * layer-batch cache, vertex buffer growth, uniform setters, source prefixes, GLSL ES compilation
 * and, through ScratchProgram, shaders that fail. initTestCase must create the context first, and
 * every later test expects that context to be current.
 */
#include <QOpenGLExtraFunctions>
#include <QtTest>
#include <functional>

#include "engine/render/gl_test_context.h"
#include "engine/render/programs/bg_shader.h"
#include "engine/render/programs/blend_program.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/blit_with_canvas_program.h"
#include "engine/render/programs/blit_with_eraser_canvas_program.h"
#include "engine/render/programs/brush_circle_program.h"
#include "engine/render/programs/brush_cross_program.h"
#include "engine/render/programs/brush_program.h"
#include "engine/render/programs/build_shader_program.h"
#include "engine/render/programs/color_program.h"
#include "engine/render/programs/controller_program.h"
#include "engine/render/programs/dot_line_program.h"
#include "engine/render/programs/layer_batch_program.h"
#include "engine/render/programs/merge_eraser_canvas_program.h"
#include "engine/render/programs/mirror_program.h"
#include "engine/render/programs/pick_color_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/programs/selection_program.h"
#include "engine/render/programs/stencil_program.h"
#include "foundation/encrypted_file.h"

namespace {

// Resource prefix; tests expect each program's shader paths to equal this joined with the table's
// relative file names.
const QString kRoot = QStringLiteral(":/engine/resource/shader/");

// The programs by the name of their cache slot; blend programs as "blend <mode>".
Program* cachedProgram(const QString& name) {
    // Row names double as cache keys, so a data row can be turned back into the program it
    // describes.
    ProgramCache* cache = ProgramCache::instance();
    // "blend 7" gives mid(6) == "7", so blendProgram(7); "blend -1" gives -1.
    if (name.startsWith(QLatin1String("blend "))) {
        return cache->blendProgram(name.mid(6).toInt());
    }
    // Built once on the first call, so each lambda keeps the cache pointer from that call; later
    // calls rely on instance() returning that same object.
    static const QHash<QString, std::function<Program*()>> bySlot = {
        {"BrushProgram", [cache] { return cache->brushProgram(); }},
        {"BgShader", [cache] { return cache->bgShader(); }},
        {"BlitProgram", [cache] { return cache->blitProgram(); }},
        {"ControllerProgram", [cache] { return cache->controllerProgram(); }},
        {"MirrorProgram", [cache] { return cache->mirrorProgram(); }},
        {"DotLineProgram", [cache] { return cache->dotLineProgram(); }},
        {"BlitWithCanvasProgram", [cache] { return cache->blitWithCanvasProgram(); }},
        {"BlitWithEraserCanvasProgram", [cache] { return cache->blitWithEraserCanvasProgram(); }},
        {"ColorProgram", [cache] { return cache->colorProgram(); }},
        {"MergeEraserCanvasProgram", [cache] { return cache->mergeEraserCanvasProgram(); }},
        {"StencilProgram", [cache] { return cache->stencilProgram(); }},
        {"SelectionProgram", [cache] { return cache->selectionProgram(); }},
        {"BrushCircleProgram", [cache] { return cache->brushCircleProgram(); }},
        {"PickColorProgram", [cache] { return cache->pickColorProgram(); }},
        {"BrushCrossProgram", [cache] { return cache->brushCrossProgram(); }},
    };
    // A name that is neither a key here nor a "blend " name yields an empty std::function, and
    // calling that throws std::bad_function_call.
    return bySlot.value(name)();
}

// Each program's resources, buffers, units cleared by release, attributes and
// uniforms, as the callers address them.
struct ProgramShape {
    // Data row tag and cache slot name; blend entries point into buildProgramShapes' static byte
    // arrays, which must outlive the table.
    const char* name;
    // Relative to kRoot, like fragment.
    const char* vertex;
    const char* fragment;
    // Expected bufferCount(); the test also requires one attribute per buffer, so this equals
    // attributes.size().
    int buffers;
    // Texture units, counted from unit 0, that release is expected to unbind; the highest of them
    // is left active.
    int units;
    // Order matters: the lists are compared whole against locations() in the order it yields them.
    QStringList attributes;
    QStringList uniforms;
};

// Called only once, through programShapes; it appends one entry per blend mode after the fixed
// programs.
QList<ProgramShape> buildProgramShapes() {
    // Attribute pair shared by the programs that draw through blit.vsh.
    const QStringList quad = {"inPosition", "inTexcoord"};
    // Common uniforms of the two canvas blit programs; each appends its own extras below.
    const QStringList canvas = {"mvpMatrix",   "mTex",     "mask",    "aaTex",
                                "clipMaskImg", "useAaTex", "opacity", "brushOpacity"};
    // Every blend mode entry expects this same uniform list.
    const QStringList blend = {"mvpMatrix",       "aaTex",           "canvasTex", "srcLayerTex",
                               "dstLayerTex",     "useAaTex",        "color",     "brushOpacity",
                               "srcLayerOpacity", "dstLayerOpacity", "mergeType", "shapeColor",
                               "srcLockAlpha",    "dstLockAlpha",    "useShape",  "isHollow",
                               "eraser"};
    QList<ProgramShape> shapes = {
        {"BrushProgram",
         "brush.vsh",
         "brush.fsh",
         4,
         2,
         {"inPosition", "inTexcoord", "inTexOffset", "halfLineWidth"},
         {"mvpMatrix",    "baseImage", "roundness",  "texWidth",   "hardness",
          "texScale",     "useTex",    "reverseTex", "useShape",   "shapeTex",
          "reverseShape", "contrast",  "depth",      "ver",        "pixelPen",
          "shapeColor",   "isSquare",  "rgbToAlpha", "brushColor", "hollowVal"}},
        {"BgShader",
         "bg.vsh",
         "bg.fsh",
         1,
         0,
         {"inPosition"},
         {"mvpMatrix", "color", "bgVisible", "unitSize"}},
        {"BlitProgram",
         "blit.vsh",
         "blit.fsh",
         2,
         2,
         quad,
         {"mvpMatrix", "srcImage", "opacity", "blitType", "botColor", "useBotColor", "needAA",
          "scal", "borderAAColor", "needBorderAA", "srcImgSize", "highQuality"}},
        {"ControllerProgram",
         "controller.vsh",
         "controller.fsh",
         4,
         5,
         {"inPosition", "inTexcoord", "aTexType", "aPtIndex"},
         {"mvpMatrix", "scaTex", "vscaTex", "hscaTex", "rotTex", "commonTex", "pressIndex"}},
        {"MirrorProgram",
         "blit.vsh",
         "filters/mirror.fsh",
         2,
         0,
         quad,
         {"mvpMatrix", "lineB", "lineK", "rotAngle", "lineCount", "centerPt", "maxSideLen"}},
        {"DotLineProgram",
         "dotline.vsh",
         "dotline.fsh",
         2,
         0,
         {"aPosition", "aNumber"},
         {"mvpMatrix", "vColor", "vColor2", "vDist"}},
        {"BlitWithCanvasProgram", "blit.vsh", "blitWithCanvas.fsh", 2, 4, quad,
         canvas + QStringList{"color", "isColorMask", "maskColor", "isLockAlpha", "useClipMask",
                              "shapeColor", "useShape", "isHollow"}},
        {"BlitWithEraserCanvasProgram", "blit.vsh", "blitWithEraserCanvas.fsh", 2, 4, quad,
         canvas + QStringList{"isColorMask", "maskColor", "useClipMask"}},
        {"ColorProgram", "color.vsh", "color.fsh", 1, 0, {"inPosition"}, {"mvpMatrix", "vColor"}},
        {"MergeEraserCanvasProgram",
         "blit.vsh",
         "mergeEraserCanvas.fsh",
         2,
         3,
         quad,
         {"mvpMatrix", "mTex", "mask", "aaTex", "useAaTex", "brushOpacity"}},
        {"StencilProgram",
         "blit.vsh",
         "stencil.fsh",
         2,
         1,
         quad,
         {"mvpMatrix", "tex", "mType", "canvasSize", "mirror"}},
        {"SelectionProgram",
         "blit.vsh",
         "selection.fsh",
         2,
         2,
         quad,
         {"mvpMatrix", "tex", "texMask", "isSel"}},
        {"BrushCircleProgram",
         "brushcircle.vsh",
         "brushcircle.fsh",
         3,
         1,
         quad + QStringList{"brushTexCoord"},
         {"mvpMatrix", "roundness", "brushWidth", "brushTex"}},
        {"PickColorProgram",
         "blit.vsh",
         "pickcolor.fsh",
         2,
         0,
         quad,
         {"mvpMatrix", "pickSize", "circW", "oldColor", "newColor"}},
        {"BrushCrossProgram",
         "brushcircle.vsh",
         "brushcross.fsh",
         3,
         1,
         quad + QStringList{"brushTexCoord"},
         {"mvpMatrix", "crossSize", "brushTex"}},
    };
    // Indexed by mode 0 to 12; entries 11 and 12 reuse normal.fsh, and mode -1 is clamped to index
    // 0.
    static const char* const kBlendFiles[] = {
        "blends/normal.fsh",      "blends/multiply.fsh", "blends/screen.fsh",
        "blends/lineardodge.fsh", "blends/dark.fsh",     "blends/colorburn.fsh",
        "blends/colordodge.fsh",  "blends/overlay.fsh",  "blends/softlight.fsh",
        "blends/divide.fsh",      "blends/color.fsh",    "blends/normal.fsh",
        "blends/normal.fsh"};
    // Static so the name bytes stay alive after return, since ProgramShape keeps only raw const
    // char* pointers into them.
    static QList<QByteArray> names;
    // Fourteen entries, "blend -1" through "blend 12", which is the form cachedProgram parses.
    for (int mode = -1; mode <= 12; ++mode) {
        names.append("blend " + QByteArray::number(mode));
        shapes.append({names.last().constData(), "blit.vsh", kBlendFiles[mode < 0 ? 0 : mode], 2, 4,
                       quad, blend});
    }
    return shapes;
}

// Built on first use and then shared by every data function and test body.
const QList<ProgramShape>& programShapes() {
    static const QList<ProgramShape> shapes = buildProgramShapes();
    return shapes;
}

// Linear search by name; an unknown name returns a value-initialized shape with null file pointers
// and zero counts.
ProgramShape shapeOf(const QString& name) {
    for (const ProgramShape& shape : programShapes()) {
        if (name == QLatin1String(shape.name)) {
            return shape;
        }
    }
    return {};
}

// A program over resources that the test names, for the failure paths.
class ScratchProgram : public Program {
public:
    // The steps run in this order: two buffers, then paths, then build, then lookups in the built
    // program, so any build log is emitted while the object is being constructed.
    ScratchProgram(const QString& vertex, const QString& fragment)
        : vertexFile_(vertex), fragmentFile_(fragment) {
        createBuffers(2);
        setShaderPaths();
        build();
        resolveLocations();
    }
    void release() override { releaseWith({positionLocation_}, 1); }
    void resolveLocations() override {
        positionLocation_ = attributeLocation("inPosition");
        matrixLocation_ = uniformLocation("mvpMatrix");
    }
    void setShaderPaths() override { setPaths(vertexFile_, fragmentFile_); }
    // Count is in floats, three per vertex into buffer 0; one triangle is 9.
    void setPosition(const float* data, int count) {
        setVertexAttribute(0, positionLocation_, 3, data, count);
    }

private:
    QString vertexFile_;
    QString fragmentFile_;
    // Stays -1 when linking fails; the failure test expects every location to be -1.
    int positionLocation_ = -1;
    int matrixLocation_ = -1;
};

}  // namespace

// Protected QOpenGLExtraFunctions lets the tests make raw GL calls and query state directly in the
// context held by gl_.
class TestPrograms : public QObject, protected QOpenGLExtraFunctions {
    Q_OBJECT
private Q_SLOTS:
    // A failure here aborts the whole run, because every later slot needs this context current and
    // the function pointers resolved.
    void initTestCase() {
        QVERIFY2(gl_.create(), "no OpenGL 3.0 compatibility context (run under Xvfb)");
        initializeOpenGLFunctions();
    }

    // One row per table entry; the row tag is the program name, so the test bodies and
    // cachedProgram can look the entry up again.
    void everyProgramBuildsAndFindsItsNames_data() {
        QTest::addColumn<QString>("name");
        for (const ProgramShape& shape : programShapes()) {
            QTest::newRow(shape.name) << QString::fromLatin1(shape.name);
        }
    }
    // Checks the cached program against its table row: link state, paths, buffers and every
    // resolved name.
    void everyProgramBuildsAndFindsItsNames() {
        QFETCH(QString, name);
        const ProgramShape shape = shapeOf(name);
        Program* program = cachedProgram(name);
        QVERIFY(program);
        QVERIFY(program->isLinked());
        QVERIFY(program->programId() != 0);
        QCOMPARE(program->vertexShaderPath(), kRoot + shape.vertex);
        QCOMPARE(program->fragmentShaderPath(), kRoot + shape.fragment);
        QCOMPARE(program->bufferCount(), shape.buffers);

        QStringList attributes, uniforms;
        // A negative location means the shader does not use that name; the failing name is
        // printed.
        for (const Program::Location& location : program->locations()) {
            QVERIFY2(location.location >= 0, location.name.constData());
            (location.attribute ? attributes : uniforms).append(QString::fromLatin1(location.name));
        }
        QCOMPARE(attributes, shape.attributes);
        QCOMPARE(uniforms, shape.uniforms);
        // Each attribute has a buffer of its own.
        QCOMPARE(attributes.size(), shape.buffers);
        for (int i = 0; i < shape.buffers; ++i) {
            QVERIFY(glIsBuffer(program->bufferName(i)));
            // 500 is the starting capacity, which buffersGrowByDoubling starts from.
            QCOMPARE(program->bufferCapacity(i), 500);
        }
        // Also catches GL errors left behind by building or querying the program.
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    }

    void cacheHandsOutOneInstance() {
        ProgramCache* cache = ProgramCache::instance();
        // instance() must keep returning the same object.
        QCOMPARE(ProgramCache::instance(), cache);
        BlitProgram* blit = cache->blitProgram();

        // A second context of the same share group, as the navigator has.
        QOpenGLContext other;
        other.setFormat(gl_.context()->format());
        other.setShareContext(gl_.context());
        QVERIFY(other.create());
        QOffscreenSurface surface;
        surface.setFormat(other.format());
        surface.create();
        QVERIFY(other.makeCurrent(&surface));
        QCOMPARE(cache->blitProgram(), blit);
        QVERIFY(QOpenGLContext::areSharing(&other, gl_.context()));
        other.doneCurrent();
        // Restores gl_'s context, which every later test uses.
        QVERIFY(gl_.context()->makeCurrent(gl_.context()->surface()));

        // Modes 11 and 12 have entries of their own, reused on the next request.
        BlendProgram* luminosity = cache->blendProgram(11);
        QCOMPARE(luminosity->mode(), 11);
        QCOMPARE(cache->blendProgram(11), luminosity);
        QVERIFY(cache->blendProgram(12) != luminosity);
        QVERIFY(cache->blendProgram(0) != luminosity);
        QCOMPARE(cache->findBlendProgram(11), luminosity);

        // An existing entry is never replaced.
        const int count = cache->blendProgramCount();
        // Adding under an existing mode returns the entry already held and leaves the count
        // unchanged.
        QCOMPARE(cache->addBlendProgram(11, new BlendProgram(11)), luminosity);
        QCOMPARE(cache->findBlendProgram(11), luminosity);
        QCOMPARE(cache->blendProgramCount(), count);
    }

    // Each sequence of layer modes is a program of its own; a session that
    // meets many sequences keeps only the most recently used ones.
    void layerBatchProgramsAreKeptBySequence() {
        ProgramCache* cache = ProgramCache::instance();
        const int multiplyOverNormal[] = {0, 2};
        const int normalOverMultiply[] = {2, 0};
        LayerBatchProgram* first = cache->layerBatchProgram(multiplyOverNormal, 2, false);
        QVERIFY(first->isLinked());
        QCOMPARE(first->layerCount(), 2);
        QCOMPARE(cache->layerBatchProgram(multiplyOverNormal, 2, false), first);
        LayerBatchProgram* reversed = cache->layerBatchProgram(normalOverMultiply, 2, false);
        QVERIFY(reversed != first);
        QVERIFY(reversed->isLinked());

        // Far more sequences than are kept, every mode among them; the first
        // one is used all along and stays.
        for (int n = 0; n < ProgramCache::kMaxLayerBatchPrograms + 8; ++n) {
            int modes[LayerBatchProgram::kMaxLayers] = {};
            const int count = 3 + n % 12;
            for (int i = 0; i < count; ++i) {
                modes[i] = (n + i * 7) % 14;
            }
            modes[0] = 1 + n % 10;
            modes[1] = n / 10;
            LayerBatchProgram* program = cache->layerBatchProgram(modes, count,
                                                                  n % 2 == 1 && LayerBatchProgram::framebufferFetch());
            QVERIFY2(program->isLinked(), qPrintable(QString::number(n)));
            QCOMPARE(program->layerCount(), count);
            // Requesting the first sequence on every pass keeps it the most recently used, so the
            // test expects the same pointer each time.
            QCOMPARE(cache->layerBatchProgram(multiplyOverNormal, 2, false), first);
            QVERIFY(cache->layerBatchProgramCount() <= ProgramCache::kMaxLayerBatchPrograms);
        }
        // After more distinct sequences than the limit, the cache holds exactly the limit.
        QCOMPARE(cache->layerBatchProgramCount(), ProgramCache::kMaxLayerBatchPrograms);

        // The longest batch the context allows builds: all its units but the
        // picture's, every mode in turn.
        const int most = LayerBatchProgram::maxLayers();
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        // Units minus one, clamped: 16 units gives qBound(15, 15, kMaxLayers) = 15.
        QCOMPARE(most, qBound(15, int(units) - 1, int(LayerBatchProgram::kMaxLayers)));
        int longest[LayerBatchProgram::kMaxLayers] = {};
        for (int i = 0; i < most; ++i) {
            // Cycles modes 0 to 10 across the whole batch.
            longest[i] = i % 11;
        }
        // Both ways of reading the picture, where the context fetches the
        // framebuffer; a program of its own for each.
        LayerBatchProgram* program = cache->layerBatchProgram(longest, most, false);
        QVERIFY(program->isLinked());
        QCOMPARE(program->layerCount(), most);
        QVERIFY(!program->fetchesFramebuffer());
        if (LayerBatchProgram::framebufferFetch()) {
            LayerBatchProgram* fetching = cache->layerBatchProgram(longest, most, true);
            QVERIFY(fetching != program);
            QVERIFY(fetching->isLinked());
            QVERIFY(fetching->fetchesFramebuffer());
        }
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Capacity doubles from 500 until the count fits: 501 gives 1000, and 2100 goes 1000, 2000,
    // 4000.
    void buffersGrowByDoubling_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("capacity");
        QTest::newRow("500 fits") << 500 << 500;
        QTest::newRow("501 doubles once") << 501 << 1000;
        QTest::newRow("2100 doubles three times") << 2100 << 4000;
    }
    void buffersGrowByDoubling() {
        QFETCH(int, count);
        QFETCH(int, capacity);
        // A fresh ColorProgram, with its one buffer, so the cache's buffers keep their 500
        // capacity for other tests.
        ColorProgram program;  // fresh buffers, not the cache's
        const GLuint before = program.bufferName(0);
        QVector<float> data(count);
        for (int i = 0; i < count; ++i) {
            data[i] = float(i) * 0.5f;
        }
        // Uploads count floats into buffer 0.
        program.uploadVertices(0, count, data.constData());

        QCOMPARE(program.bufferCapacity(0), capacity);
        const GLuint name = program.bufferName(0);
        // Growth re-creates the buffer under a new name.
        if (capacity == 500) {
            // Without growth the buffer name stays the same; growth deletes the old buffer, so
            // glIsBuffer on it fails.
            QCOMPARE(name, before);
        } else {
            QVERIFY(name != before);
            QVERIFY(!glIsBuffer(before));
        }
        // The buffer stays bound for the attribute pointer that follows.
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        QCOMPARE(GLuint(bound), name);
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        // Capacity counts floats, so the byte size is four times it: 1000 gives 4000.
        QCOMPARE(size, capacity * 4);
        const float* mapped = static_cast<const float*>(
            glMapBufferRange(GL_ARRAY_BUFFER, 0, count * 4, GL_MAP_READ_BIT));
        QVERIFY(mapped);
        const bool same = std::equal(data.constBegin(), data.constEnd(), mapped);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        QVERIFY(same);

        // Capacities never shrink.
        program.uploadVertices(0, 10, data.constData());
        QCOMPARE(program.bufferCapacity(0), capacity);
        // Unbinds so later tests start with no array buffer bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    }

    void uploadOutsideTheBuffersChangesNothing_data() {
        QTest::addColumn<int>("index");
        // BlitProgram has two buffers, so index 2 is one past the end.
        QTest::newRow("one past the last") << 2;
        QTest::newRow("negative") << -1;
    }
    void uploadOutsideTheBuffersChangesNothing() {
        QFETCH(int, index);
        BlitProgram program;
        GLuint other = 0;
        glGenBuffers(1, &other);
        glBindBuffer(GL_ARRAY_BUFFER, other);
        const float data[600] = {};
        // QtTest fails the test if this debug message is not emitted.
        QTest::ignoreMessage(QtDebugMsg, "index out of vbos size");
        // 600 floats would force growth past 500 if accepted, so unchanged capacities and binding
        // show nothing was written or bound.
        program.uploadVertices(index, 600, data);
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        QCOMPARE(GLuint(bound), other);
        QCOMPARE(program.bufferCapacity(0), 500);
        QCOMPARE(program.bufferCapacity(1), 500);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &other);
    }

    // Reuses the rows of the build test, one per table entry.
    void releaseLeavesTheDefaultState_data() { everyProgramBuildsAndFindsItsNames_data(); }
    void releaseLeavesTheDefaultState() {
        QFETCH(QString, name);
        const ProgramShape shape = shapeOf(name);
        Program* program = cachedProgram(name);
        program->bind(nullptr);

        // Dirty everything release is responsible for.
        GLuint textures[6];
        // Six units cover the largest units value in the table, 5, so units past a program's count
        // show what release leaves alone.
        glGenTextures(6, textures);
        for (int unit = 0; unit < 6; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures[unit]);
        }
        // Leaves unit 5 active, which is what remains when a program clears no units.
        glActiveTexture(GL_TEXTURE0 + 5);
        // Enables every attribute of the program, all pointing at buffer 0, so release has
        // something to disable.
        for (const Program::Location& location : program->locations()) {
            if (location.attribute) {
                glBindBuffer(GL_ARRAY_BUFFER, program->bufferName(0));
                glVertexAttribPointer(location.location, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
                glEnableVertexAttribArray(location.location);
            }
        }

        program->release();

        for (const Program::Location& location : program->locations()) {
            if (location.attribute) {
                GLint enabled = 1;
                glGetVertexAttribiv(location.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
                QVERIFY2(!enabled, location.name.constData());
            }
        }
        GLint value = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
        QCOMPARE(value, 0);
        glGetIntegerv(GL_CURRENT_PROGRAM, &value);
        QCOMPARE(value, 0);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        // The highest unit cleared stays active; without units nothing moved.
        QCOMPARE(value, int(GL_TEXTURE0) + (shape.units > 0 ? shape.units - 1 : 5));
        for (int unit = 0; unit < 6; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
            // Units below shape.units must be unbound; the rest keep the texture bound above.
            QCOMPARE(GLuint(value), unit < shape.units ? 0u : textures[unit]);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glDeleteTextures(6, textures);
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    }

    void settersFeedTheirOwnBuffers() {
        BrushCrossProgram* cross = ProgramCache::instance()->brushCrossProgram();
        const float positions[18] = {};
        const float coords[12] = {};
        cross->bind(nullptr);
        // Setters return the program so they chain; the counts are 6 vertices of 3 floats and 6 of
        // 2 floats.
        cross->setInPosition(positions, 18)
            ->setInTexcoord(coords, 12)
            ->setBrushTexCoord(coords, 12);
        cross->setCrossSize(7.0f);
        int enabledCount = 0;
        for (const Program::Location& location : cross->locations()) {
            if (location.attribute) {
                GLint enabled = 0, buffer = 0;
                glGetVertexAttribiv(location.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
                glGetVertexAttribiv(location.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING,
                                    &buffer);
                enabledCount += enabled ? 1 : 0;
                // The nth enabled attribute must read from buffer n - 1, so each setter feeds its
                // own buffer in the order locations() lists them.
                QCOMPARE(GLuint(buffer), cross->bufferName(enabledCount - 1));
            }
        }
        QCOMPARE(enabledCount, 3);
        cross->release();
        for (const Program::Location& location : cross->locations()) {
            if (location.attribute) {
                GLint enabled = 1;
                glGetVertexAttribiv(location.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
                QVERIFY(!enabled);
            }
        }
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    }

    void bgShaderSetsItsUniforms() {
        BgShader* bg = ProgramCache::instance()->bgShader();
        bg->bind(nullptr);
        const float red[4] = {0.5f, 0.0f, 0.0f, 0.5f};
        // Setters chain; setColor takes a float array or four floats.
        bg->setBgVisible(true)->setColor(red)->setUnitSize(20.0f);
        GLfloat value[4] = {};
        const GLuint id = bg->programId();
        // bgVisible is read back as a float, so true is expected as 1.0.
        glGetUniformfv(id, glGetUniformLocation(id, "bgVisible"), value);
        QCOMPARE(value[0], 1.0f);
        bg->setBgVisible(false)->setColor(0.1f, 0.2f, 0.3f, 0.4f);
        glGetUniformfv(id, glGetUniformLocation(id, "bgVisible"), value);
        QCOMPARE(value[0], 0.0f);
        glGetUniformfv(id, glGetUniformLocation(id, "color"), value);
        QCOMPARE(value[0], 0.1f);
        QCOMPARE(value[3], 0.4f);
        // unitSize was set only by the first chain and must keep its value.
        glGetUniformfv(id, glGetUniformLocation(id, "unitSize"), value);
        QCOMPARE(value[0], 20.0f);
        bg->release();
    }

    void sourcePrefixes_data() {
        QTest::addColumn<bool>("openGLES");
        QTest::addColumn<bool>("fragment");
        QTest::addColumn<QByteArray>("expected");
        // Desktop sources get only the version line for either stage; ES fragment sources also get
        // highp precision for int, float and sampler2D.
        QTest::newRow("desktop vertex") << false << false << QByteArray("#version 130\nBODY");
        QTest::newRow("desktop fragment") << false << true << QByteArray("#version 130\nBODY");
        QTest::newRow("ES vertex") << true << false << QByteArray("#version 300 es\nBODY");
        QTest::newRow("ES fragment")
            << true << true
            << QByteArray(
                   "#version 300 es\nprecision highp int;\nprecision highp float;\n"
                   "precision highp sampler2D;\nBODY");
    }
    void sourcePrefixes() {
        QFETCH(bool, openGLES);
        QFETCH(bool, fragment);
        QFETCH(QByteArray, expected);
        const ShaderStage stage = fragment ? ShaderStage::Fragment : ShaderStage::Vertex;
        QCOMPARE(assembleShaderSource(stage, openGLES, "BODY"), expected);
    }

    // Desktop Mesa also compiles GLSL ES 3.00 (through ARB_ES3_compatibility),
    // which shows that the ES form of every resource is valid. Qt's shader
    // class cannot be used for this: on desktop contexts it defines the
    // precision keywords away, so the raw calls compile here.
    void everyResourceCompilesAsGlslEs_data() { everyProgramBuildsAndFindsItsNames_data(); }
    // Builds each entry's two resources by hand as GLSL ES 3.00 and links them into a throwaway
    // program.
    void everyResourceCompilesAsGlslEs() {
        QFETCH(QString, name);
        if (!gl_.context()->hasExtension("GL_ARB_ES3_compatibility")) {
            // Without this extension the ES form cannot be compiled here, so the row is skipped.
            QSKIP("this OpenGL cannot compile GLSL ES 3.00");
        }
        const ProgramShape shape = shapeOf(name);
        const GLuint program = glCreateProgram();
        const struct {
            GLenum type;
            ShaderStage stage;
            const char* file;
        } stages[] = {{GL_VERTEX_SHADER, ShaderStage::Vertex, shape.vertex},
                      {GL_FRAGMENT_SHADER, ShaderStage::Fragment, shape.fragment}};
        for (const auto& s : stages) {
            const QByteArray source =
                assembleShaderSource(s.stage, true, readEncryptedFile(kRoot + s.file, true, true));
            const GLuint shader = glCreateShader(s.type);
            const char* text = source.constData();
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            char log[2048] = {};
            // Up to 2048 bytes of the compiler log become the failure message.
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            QVERIFY2(ok, log);
            glAttachShader(program, shader);
            // GL defers deleting an attached shader until the program goes away.
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // Deleted before the check so a failed link does not leak the program.
        glDeleteProgram(program);
        QVERIFY(linked);
    }

    void failedShadersAreLoggedAndUnusable_data() {
        QTest::addColumn<QString>("vertex");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("logLine");
        // Each expected log line names the stage and the full resource path and is matched as an
        // anchored regular expression.
        QTest::newRow("fragment does not compile")
            << "blit.vsh"
            << "test/broken.fsh"
            << "^Fragment shaderProgram addShaderFromSourceFile failed! "
               ":/engine/resource/shader/test/broken.fsh .+";
        QTest::newRow("vertex does not compile")
            << "test/broken.vsh"
            << "color.fsh"
            << "^Vertex shaderProgram addShaderFromSourceFile failed! "
               ":/engine/resource/shader/test/broken.vsh .+";
        // An unreadable resource leaves only the version line, which Mesa
        // refuses as an empty shader.
        QTest::newRow("missing resources")
            << "test/missing.vsh"
            << "test/missing.fsh"
            << "^Vertex shaderProgram addShaderFromSourceFile failed! "
               ":/engine/resource/shader/test/missing.vsh .+";
    }
    void failedShadersAreLoggedAndUnusable() {
        QFETCH(QString, vertex);
        QFETCH(QString, fragment);
        QFETCH(QString, logLine);
        // Must be registered before construction, because ScratchProgram builds inside its
        // constructor.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(logLine));
        ScratchProgram program(vertex, fragment);
        QVERIFY(!program.isLinked());
        // The program object exists even though linking failed.
        QVERIFY(program.programId() != 0);
        for (const Program::Location& location : program.locations()) {
            QCOMPARE(location.location, -1);
        }

        // Binding it makes no program current, and a draw through it leaves
        // the target as it was.
        GLuint texture = 0, framebuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A 4x4 RGBA8 target cleared to 0.2, 0.4, 0.6, 0.8, which reads back as 51, 102, 153, 204
        // (0.2 x 255 = 51, and so on).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, 4, 4);
        glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Resets the clear color so later tests start from zero.
        glClearColor(0, 0, 0, 0);

        program.bind(nullptr);
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        QCOMPARE(current, 0);
        // Vertices (-1,-1), (3,-1) and (-1,3) span the whole viewport, so any drawing would reach
        // the sampled pixel.
        const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
        program.setPosition(triangle, 9);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        program.release();
        uchar pixel[4] = {};
        // Pixel (1,1) must still hold the clear color.
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        QCOMPARE(int(pixel[0]), 51);
        QCOMPARE(int(pixel[1]), 102);
        QCOMPARE(int(pixel[2]), 153);
        QCOMPARE(int(pixel[3]), 204);

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        // Drains errors raised here so they do not show up in a later test's glGetError check.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

private:
    // Owns the test context and its surface; initTestCase creates it.
    GlTestContext gl_;
};

// Runs initTestCase, then each private slot in declaration order.
QTEST_MAIN(TestPrograms)
#include "tst_program.moc"
