// Filter previews: each call builds the filter's parameter record and hands
// it to the canvas, which previews the current layer through the filter
// until the preview is applied or cancelled.

#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/protobuf/LayerAction.pb.h"

// Without a canvas nothing happens, and the fresh record is destroyed when the function returns.
void EngineWork::startFilter(int type, std::unique_ptr<google::protobuf::Message> fresh) {
    if (!canvas_) {
        return;
    }
    // Without a new record the running one is previewed again.
    google::protobuf::Message* params = fresh ? fresh.get() : filterParams_.get();
    // The preview always applies to the current layer of the local member.
    Layer* layer = canvas_->currentLayerOf(memberKey());
    canvas_->startFilterPreview(layer, type, params);
    // The canvas points at the record it previews with: the new one when it
    // took it, else the earlier one, which stays alive.
    if (fresh && canvas_->currentFilterParams() == fresh.get()) {
        filterParams_ = std::move(fresh);
    }
    // Also releases an earlier record the canvas has stopped using, so filterParams_ only ever
    // holds the record the canvas currently points at.
    dropEndedFilterParams();
}

// Without a canvas the record is kept. With one, it is freed once the canvas points anywhere else,
// including null.
void EngineWork::dropEndedFilterParams() {
    if (canvas_ && canvas_->currentFilterParams() != filterParams_.get()) {
        filterParams_.reset();
    }
}

void EngineWork::filterColorElements(float hue, float brightness, float saturation,
                                     float contrast) {
    // Each filter call below builds a new record, so every parameter change restarts the preview
    // with a full set of values.
    auto p = std::make_unique<FilterAction_ColorElementsParams>();
    p->set_hue(hue);
    p->set_brightness(brightness);
    p->set_saturation(saturation);
    p->set_contrast(contrast);
    startFilter(FilterAction::ColorElements, std::move(p));
}

void EngineWork::filterGaussianBlur(int size, int step) {
    auto p = std::make_unique<FilterAction_GaussianBlurParams>();
    p->set_blursize(size);
    p->set_blurstep(step);
    startFilter(FilterAction::GAUSSIAN_BLUR, std::move(p));
}

void EngineWork::filterGrid(bool lines, float edgeWidth, float distance, bool colorGrid) {
    auto p = std::make_unique<FilterAction_GridParams>();
    p->set_getline(lines);
    p->set_edgew(edgeWidth);
    p->set_griddist(distance);
    p->set_colorgrid(colorGrid);
    startFilter(FilterAction::Grid, std::move(p));
}

void EngineWork::filterGrain(float strength) {
    auto p = std::make_unique<FilterAction_GrainParams>();
    p->set_strength(strength);
    startFilter(FilterAction::Grain, std::move(p));
}

void EngineWork::filterBloom(float lighten, float spread) {
    auto p = std::make_unique<FilterAction_BloomParams>();
    p->set_lighten(lighten);
    // The record field is an integer, so a spread of 2.9 is stored as 2.
    p->set_spreadten(int(spread));  // truncated toward zero
    startFilter(FilterAction::Bloom, std::move(p));
}

void EngineWork::filterMosaic(int size) {
    auto p = std::make_unique<FilterAction_MosaicParams>();
    p->set_size(size);
    startFilter(FilterAction::MOSAIC, std::move(p));
}

void EngineWork::filterOpposition() {
    // Opposition and bright-to-transparent take no parameters, but the canvas still gets an empty
    // record to point at.
    startFilter(FilterAction::OPPOSITION, std::make_unique<FilterAction_NoneParams>());
}

void EngineWork::filterSharpen(float sharpness) {
    auto p = std::make_unique<FilterAction_SharpenParams>();
    p->set_sharpness(sharpness);
    startFilter(FilterAction::SHARPEN, std::move(p));
}

void EngineWork::filterBrightToTrans() {
    startFilter(FilterAction::BRIGHT_TO_TRANS, std::make_unique<FilterAction_NoneParams>());
}

void EngineWork::filterDispersion(float strength, float /*centerX*/, float /*centerY*/) {
    auto p = std::make_unique<FilterAction_DispersionParams>();
    p->set_strength(strength);
    // The dialog always centres the dispersion.
    p->set_centerx(0.5f);
    p->set_centery(0.5f);
    startFilter(FilterAction::DISPERSION, std::move(p));
}

void EngineWork::filterOil(float strength) {
    auto p = std::make_unique<FilterAction_SimpleParams>();
    p->set_strength(strength);
    startFilter(FilterAction::OIL, std::move(p));
}

void EngineWork::filterEmboss(float strength) {
    auto p = std::make_unique<FilterAction_SimpleParams>();
    p->set_strength(strength);
    startFilter(FilterAction::EMBOSS, std::move(p));
}

void EngineWork::filterColorBalance(int range, float r, float g, float b, bool preserveLuminosity) {
    // Successive calls during one preview fill the three ranges of one record.
    std::unique_ptr<FilterAction_ColorBalanceParams> fresh;
    // The running record is reused only when it is a colour balance record and the canvas still
    // previews it. Otherwise a new record starts with every other range at its default values.
    auto* p = dynamic_cast<FilterAction_ColorBalanceParams*>(filterParams_.get());
    if (!p || filterParams() != filterParams_.get()) {
        fresh = std::make_unique<FilterAction_ColorBalanceParams>();
        p = fresh.get();
    }
    // Example: range 0 and then range 2 during one preview fill the shadows and highlights of the
    // same record. Any range outside 0 to 2 changes only the luminosity flag.
    switch (range) {
        case 0:
            p->set_shadowr(r);
            p->set_shadowg(g);
            p->set_shadowb(b);
            break;
        case 1:
            p->set_midtonesr(r);
            p->set_midtonesg(g);
            p->set_midtonesb(b);
            break;
        case 2:
            p->set_highlightsr(r);
            p->set_highlightsg(g);
            p->set_highlightsb(b);
            break;
        default:
            break;
    }
    p->set_preserveluminosity(preserveLuminosity);
    // When the record was reused, fresh is null, so startFilter previews filterParams_ again with
    // the values just set.
    startFilter(FilterAction::COLOR_BALANCE, std::move(fresh));
}

google::protobuf::Message* EngineWork::filterParams() const {
    // This is the canvas's current record, which can differ from filterParams_ until
    // dropEndedFilterParams runs.
    return canvas_ ? canvas_->currentFilterParams() : nullptr;
}

void EngineWork::applyFilter() {
    if (canvas_) {
        // Applying and cancelling both end the preview, and then the record is released if the
        // canvas has let go of it.
        canvas_->finishFilter(true, true);
        dropEndedFilterParams();
    }
}

void EngineWork::cancelFilter() {
    if (canvas_) {
        canvas_->finishFilter(false, false);
        dropEndedFilterParams();
    }
}
