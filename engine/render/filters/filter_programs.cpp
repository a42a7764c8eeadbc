/*
 * Holds one instance of each filter program, created on the first request and shared by all
 * callers. The oil program comes in three forms: a generic one, a texel-indexed one, and
 * texel-indexed ones built for each radius on demand.
 */
#include "engine/render/filters/filter_programs.h"

#include "engine/render/filters/bright_to_trans_shader.h"
#include "engine/render/filters/color_balance_shader.h"
#include "engine/render/filters/color_elements_shader.h"
#include "engine/render/filters/dispersion_shader.h"
#include "engine/render/filters/emboss_shader.h"
#include "engine/render/filters/gaussian_shader.h"
#include "engine/render/filters/grain_shader.h"
#include "engine/render/filters/grid_shader.h"
#include "engine/render/filters/luminance_shader.h"
#include "engine/render/filters/mosaic_shader.h"
#include "engine/render/filters/oil_shader.h"
#include "engine/render/filters/opposition_shader.h"
#include "engine/render/filters/sharpen_shader.h"

// The function-local static is built on the first call, and that is when every program below is
// created.
FilterPrograms* FilterPrograms::instance() {
    // Never destroyed: the programs' GL objects go with the share group when
    // the application closes, and no context is current at static destruction.
    static FilterPrograms* programs = new FilterPrograms();
    return programs;
}

FilterPrograms::FilterPrograms()
    : gaussian_(new GaussianShader()),
      opposition_(new OppositionShader()),
      mosaic_(new MosaicShader()),
      sharpen_(new SharpenShader()),
      grid_(new GridShader()),
      colorElements_(new ColorElementsShader()),
      grain_(new GrainShader()),
      luminance_(new LuminanceShader()),
      brightToTrans_(new BrightToTransShader()),
      dispersion_(new DispersionShader()),
      oil_(new OilShader()),
      oilByTexel_(new OilShader(true)),
      emboss_(new EmbossShader()),
      colorBalance_(new ColorBalanceShader()) {}

OilShader* FilterPrograms::oilByTexel(int radius) {
    // Radii outside 1..10, the default -1 included, get the texel form built with the rest; slot 0
    // of the eleven-slot array is never used.
    if (radius < 1 || radius > 10) {
        return oilByTexel_;
    }
    // A null slot means not yet built; radius 3, say, builds OilShader(true, 3) once, and later
    // calls return that same object.
    if (!oilByTexelOfRadius_[radius]) {
        oilByTexelOfRadius_[radius] = new OilShader(true, radius);
    }
    return oilByTexelOfRadius_[radius];
}
