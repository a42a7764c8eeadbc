/*
 * Hands out one lazily built instance of each drawing program from a singleton, along with
 * per-mode blend programs and a bounded set of layer batch programs evicted least recently used
 * first. Plain accessors go through slot(), which builds the program on the first call. The brush
 * and blit variants, the blend tables and the batch table build by hand in the same way, because
 * their constructors take arguments. Construction compiles shaders and creates buffers, so the
 * first call of each accessor needs a context current.
 */
#include "engine/render/programs/program_cache.h"

#include "engine/render/programs/bg_shader.h"
#include "engine/render/programs/blend_program.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/blit_with_canvas_program.h"
#include "engine/render/programs/blit_with_eraser_canvas_program.h"
#include "engine/render/programs/brush_circle_program.h"
#include "engine/render/programs/brush_cross_program.h"
#include "engine/render/programs/brush_program.h"
#include "engine/render/programs/color_program.h"
#include "engine/render/programs/controller_program.h"
#include "engine/render/programs/dot_line_program.h"
#include "engine/render/programs/layer_batch_program.h"
#include "engine/render/programs/merge_eraser_canvas_program.h"
#include "engine/render/programs/mirror_program.h"
#include "engine/render/programs/pick_color_program.h"
#include "engine/render/programs/selection_program.h"
#include "engine/render/programs/stencil_program.h"

namespace {
template <typename T>
T* slot(T*& program) {
    if (!program) {
        program = new T();
    }
    return program;
}
}  // namespace

ProgramCache* ProgramCache::instance() {
    // Never destroyed: the programs' GL objects belong to the share group,
    // which may already be gone when static destructors run.
    static ProgramCache* cache = new ProgramCache();
    return cache;
}

BrushProgram* ProgramCache::brushProgram() {
    return slot(brush_);
}
BrushProgram* ProgramCache::brushPlainProgram() {
    if (!brushPlain_) {
        brushPlain_ = new BrushProgram(BrushProgram::Variant::Plain);
    }
    return brushPlain_;
}
BrushProgram* ProgramCache::brushQuadProgram() {
    if (!brushQuad_) {
        brushQuad_ = new BrushProgram(BrushProgram::Variant::Quad);
    }
    return brushQuad_;
}
BgShader* ProgramCache::bgShader() {
    return slot(bg_);
}
BlitProgram* ProgramCache::blitProgram() {
    return slot(blit_);
}
BlitProgram* ProgramCache::blitCopyProgram() {
    if (!blitCopy_) {
        blitCopy_ = new BlitProgram(BlitProgram::Variant::Copy);
    }
    return blitCopy_;
}
LayerBatchProgram* ProgramCache::layerBatchProgram(const int* modes, int count, bool fetch) {
    const QByteArray key = LayerBatchProgram::keyOf(modes, count, fetch);
    auto found = layerBatches_.find(key);
    if (found != layerBatches_.end()) {
        // Each hit or insert takes the next value of a shared counter, so a larger lastUse means
        // more recent use.
        found->lastUse = ++layerBatchUses_;
        return found->program;
    }
    // At the limit, a linear scan finds the entry with the smallest lastUse. Example: with 64
    // entries last used at 3 to 66, the one used at 3 is deleted before the new one goes in, so
    // the count stays at 64.
    if (layerBatches_.size() >= kMaxLayerBatchPrograms) {
        auto oldest = layerBatches_.begin();
        for (auto it = layerBatches_.begin(); it != layerBatches_.end(); ++it) {
            if (it->lastUse < oldest->lastUse) {
                oldest = it;
            }
        }
        // Deleting a program frees its GL buffers, so a context must be current here. Any pointer
        // a caller kept to this program is left dangling.
        delete oldest->program;
        layerBatches_.erase(oldest);
    }
    LayerBatchEntry entry;
    entry.program = new LayerBatchProgram(modes, count, fetch);
    entry.lastUse = ++layerBatchUses_;
    // The entry is copied into the hash. The returned pointer stays valid until an eviction
    // deletes its program.
    layerBatches_.insert(key, entry);
    return entry.program;
}
ControllerProgram* ProgramCache::controllerProgram() {
    return slot(controller_);
}
MirrorProgram* ProgramCache::mirrorProgram() {
    return slot(mirror_);
}
DotLineProgram* ProgramCache::dotLineProgram() {
    return slot(dotLine_);
}
BlitWithCanvasProgram* ProgramCache::blitWithCanvasProgram() {
    return slot(blitWithCanvas_);
}
BlitWithEraserCanvasProgram* ProgramCache::blitWithEraserCanvasProgram() {
    return slot(blitWithEraserCanvas_);
}
ColorProgram* ProgramCache::colorProgram() {
    return slot(color_);
}
MergeEraserCanvasProgram* ProgramCache::mergeEraserCanvasProgram() {
    return slot(mergeEraserCanvas_);
}
StencilProgram* ProgramCache::stencilProgram() {
    return slot(stencil_);
}
SelectionProgram* ProgramCache::selectionProgram() {
    return slot(selection_);
}
BrushCircleProgram* ProgramCache::brushCircleProgram() {
    return slot(brushCircle_);
}
PickColorProgram* ProgramCache::pickColorProgram() {
    return slot(pickColor_);
}
BrushCrossProgram* ProgramCache::brushCrossProgram() {
    return slot(brushCross_);
}

BlendProgram* ProgramCache::blendFetchProgram(int mode) {
    // Fetch programs live in a table of their own, separate from blendPrograms_, so
    // findBlendProgram() never returns one.
    BlendProgram* program = blendFetchPrograms_.value(mode, nullptr);
    if (!program) {
        program = new BlendProgram(mode, true);
        blendFetchPrograms_.insert(mode, program);
    }
    return program;
}

BlendProgram* ProgramCache::findBlendProgram(int mode) const {
    return blendPrograms_.value(mode, nullptr);
}

BlendProgram* ProgramCache::addBlendProgram(int mode, BlendProgram* program) {
    BlendProgram* existing = blendPrograms_.value(mode, nullptr);
    if (existing) {
        // Passing the already stored pointer returns it untouched; any other program for a taken
        // mode is deleted. Callers must therefore use the returned pointer, not their own.
        if (program != existing) {
            delete program;
        }
        return existing;
    }
    blendPrograms_.insert(mode, program);
    return program;
}

BlendProgram* ProgramCache::blendProgram(int mode) {
    BlendProgram* program = findBlendProgram(mode);
    if (!program) {
        // The lookup has just missed, so addBlendProgram() stores this new program rather than
        // deleting it.
        program = addBlendProgram(mode, new BlendProgram(mode));
    }
    return program;
}
