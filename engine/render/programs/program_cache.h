#pragma once

#include <QByteArray>
#include <QHash>

class BgShader;
class BlendProgram;
class BlitProgram;
class LayerBatchProgram;
class BlitWithCanvasProgram;
class BlitWithEraserCanvasProgram;
class BrushCircleProgram;
class BrushCrossProgram;
class BrushProgram;
class ColorProgram;
class ControllerProgram;
class DotLineProgram;
class MergeEraserCanvasProgram;
class MirrorProgram;
class PickColorProgram;
class SelectionProgram;
class StencilProgram;

// The process-wide store of the drawing programs: one shared instance of each,
// built by the first caller that needs it (with a context of the shared group
// current), one BlendProgram per layer blend mode and the layer batch programs.
// Nothing but a batch program is ever removed:
// the GL objects go with the share group when the application closes.
// GUI thread only.
class ProgramCache {
public:
    static ProgramCache* instance();

    // Each accessor builds its program on first use and returns the same
    // object to every later caller.
    BrushProgram* brushProgram();
    // The brush program's plain variant (BrushProgram::Variant::Plain).
    BrushProgram* brushPlainProgram();
    // The brush program's quad variant (BrushProgram::Variant::Quad).
    BrushProgram* brushQuadProgram();
    BgShader* bgShader();
    BlitProgram* blitProgram();
    BlitProgram* blitCopyProgram();
    ControllerProgram* controllerProgram();
    MirrorProgram* mirrorProgram();
    DotLineProgram* dotLineProgram();
    BlitWithCanvasProgram* blitWithCanvasProgram();
    BlitWithEraserCanvasProgram* blitWithEraserCanvasProgram();
    ColorProgram* colorProgram();
    MergeEraserCanvasProgram* mergeEraserCanvasProgram();
    StencilProgram* stencilProgram();
    SelectionProgram* selectionProgram();
    BrushCircleProgram* brushCircleProgram();
    PickColorProgram* pickColorProgram();
    BrushCrossProgram* brushCrossProgram();
    // The batch program of a sequence of layer modes (bottom first), built
    // on first use of that sequence. Each sequence is a program of its own,
    // so at most kMaxLayerBatchPrograms are kept: past that, the one used
    // least recently is deleted (with a context of the group current, as for
    // every call here).
    static constexpr int kMaxLayerBatchPrograms = 64;
    LayerBatchProgram* layerBatchProgram(const int* modes, int count, bool fetch);
    int layerBatchProgramCount() const { return layerBatches_.size(); }

    // The program of a blend mode, or null when none has been added yet.
    BlendProgram* findBlendProgram(int mode) const;
    // Keeps an existing entry for the mode and never replaces it; the cache
    // owns the program it keeps (a refused one is deleted).
    BlendProgram* addBlendProgram(int mode, BlendProgram* program);
    // Looks the mode up and builds and adds its program when absent. Modes 11
    // and 12 (and any other) get an entry of their own with the normal shader.
    BlendProgram* blendProgram(int mode);
    // The in-place variant of a mode's program, which fetches its backdrop
    // from the framebuffer; built on first use.
    BlendProgram* blendFetchProgram(int mode);
    int blendProgramCount() const { return blendPrograms_.size(); }

private:
    ProgramCache() = default;
    ~ProgramCache() = default;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    BrushProgram* brush_ = nullptr;
    BrushProgram* brushPlain_ = nullptr;
    BrushProgram* brushQuad_ = nullptr;
    BgShader* bg_ = nullptr;
    BlitProgram* blit_ = nullptr;
    BlitProgram* blitCopy_ = nullptr;
    ControllerProgram* controller_ = nullptr;
    MirrorProgram* mirror_ = nullptr;
    DotLineProgram* dotLine_ = nullptr;
    BlitWithCanvasProgram* blitWithCanvas_ = nullptr;
    BlitWithEraserCanvasProgram* blitWithEraserCanvas_ = nullptr;
    ColorProgram* color_ = nullptr;
    MergeEraserCanvasProgram* mergeEraserCanvas_ = nullptr;
    StencilProgram* stencil_ = nullptr;
    SelectionProgram* selection_ = nullptr;
    BrushCircleProgram* brushCircle_ = nullptr;
    PickColorProgram* pickColor_ = nullptr;
    BrushCrossProgram* brushCross_ = nullptr;
    struct LayerBatchEntry {
        LayerBatchProgram* program = nullptr;
        quint64 lastUse = 0;
    };
    QHash<QByteArray, LayerBatchEntry> layerBatches_;
    quint64 layerBatchUses_ = 0;
    QHash<int, BlendProgram*> blendPrograms_;
    QHash<int, BlendProgram*> blendFetchPrograms_;
};
