/*
 * Keeps one process-wide FilterPrograms that owns one shader object for each filter whose header
 * is included here. The first call to instance() builds it, and the constructor makes every shader
 * at that moment. Later calls return the same pointer.
 */
#include "engine/render/filter_programs.h"

#include "engine/render/bright_to_trans_shader.h"
#include "engine/render/color_balance_shader.h"
#include "engine/render/color_elements_shader.h"
#include "engine/render/dispersion_shader.h"
#include "engine/render/emboss_shader.h"
#include "engine/render/gaussian_shader.h"
#include "engine/render/grain_shader.h"
#include "engine/render/grid_shader.h"
#include "engine/render/luminance_shader.h"
#include "engine/render/mosaic_shader.h"
#include "engine/render/oil_shader.h"
#include "engine/render/opposition_shader.h"
#include "engine/render/sharpen_shader.h"

// Only the first call constructs the object. C++ runs the initialization of a function-local
// static once, even when threads call at the same time.
FilterPrograms* FilterPrograms::instance() {
    // Never destroyed: the programs' GL objects go with the share group when
    // the application closes, and no context is current at static destruction.
    static FilterPrograms* programs = new FilterPrograms();
    return programs;
}

// Every shader is allocated with new at construction, so the first instance() call pays for all of
// them together.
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
      emboss_(new EmbossShader()),
      colorBalance_(new ColorBalanceShader()) {}
