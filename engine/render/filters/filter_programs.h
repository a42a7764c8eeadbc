#pragma once

class BrightToTransShader;
class ColorBalanceShader;
class ColorElementsShader;
class DispersionShader;
class EmbossShader;
class GaussianShader;
class GrainShader;
class GridShader;
class LuminanceShader;
class MosaicShader;
class OilShader;
class OppositionShader;
class SharpenShader;

// The thirteen filter shader programs (and a second form of
// the oil's), built together by the first filter
// run (a GL context of the shared group must be current) and kept until the
// process ends, like the drawing programs of ProgramCache.
class FilterPrograms {
public:
    static FilterPrograms* instance();

    GaussianShader* gaussian() const { return gaussian_; }
    OppositionShader* opposition() const { return opposition_; }
    MosaicShader* mosaic() const { return mosaic_; }
    SharpenShader* sharpen() const { return sharpen_; }
    GridShader* grid() const { return grid_; }
    ColorElementsShader* colorElements() const { return colorElements_; }
    GrainShader* grain() const { return grain_; }
    LuminanceShader* luminance() const { return luminance_; }
    BrightToTransShader* brightToTrans() const { return brightToTrans_; }
    DispersionShader* dispersion() const { return dispersion_; }
    OilShader* oil() const { return oil_; }
    // The oil shader fetching its taps by texel index; for a radius of 1 to
    // 10, the form built for that radius (made on first use).
    OilShader* oilByTexel(int radius = -1);
    EmbossShader* emboss() const { return emboss_; }
    ColorBalanceShader* colorBalance() const { return colorBalance_; }

private:
    FilterPrograms();
    FilterPrograms(const FilterPrograms&) = delete;
    FilterPrograms& operator=(const FilterPrograms&) = delete;

    GaussianShader* gaussian_;
    OppositionShader* opposition_;
    MosaicShader* mosaic_;
    SharpenShader* sharpen_;
    GridShader* grid_;
    ColorElementsShader* colorElements_;
    GrainShader* grain_;
    LuminanceShader* luminance_;
    BrightToTransShader* brightToTrans_;
    DispersionShader* dispersion_;
    OilShader* oil_;
    OilShader* oilByTexel_;
    OilShader* oilByTexelOfRadius_[11] = {};
    EmbossShader* emboss_;
    ColorBalanceShader* colorBalance_;
};
