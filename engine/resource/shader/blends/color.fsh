// Layer composition by blend mode, on premultiplied colour. Every file of
// this folder is this same frame around its own blendColor().
//
// mergeType 0: a finished stroke merged into its layer (the blend mode plays
// no part): the stroke (canvasTex, united with aaTex when useAaTex) in the
// brush colour (or, for a shape brush with shapeColor, its own colours; a
// hollow stroke minus its cores), times brushOpacity, over the layer
// (srcLayerTex), or with srcLockAlpha only where the layer has paint;
// an eraser stroke removes that much of the layer instead (hollow cores
// included, as the eraser merge does).
// mergeType 1: the layer srcLayerTex, times srcLayerOpacity, blended over
// the backdrop dstLayerTex, times dstLayerOpacity.
// mergeType 2: as 1, with the stroke in progress first merged into the
// layer as in 0.
// Blending follows the separable and non-separable compositing formulas:
// with straight colours Cs, Cb and alphas as, ab, the colour is
// cs (1 - ab) + cb (1 - as) + as ab B(Cb, Cs) and the alpha
// as + ab - as ab. With dstLockAlpha the layer is clipped to the backdrop:
// colour cb (1 - as) + as ab B(Cb, Cs), alpha ab.
in vec2 vTexcoord;

uniform sampler2D aaTex;
uniform sampler2D canvasTex;
uniform sampler2D srcLayerTex;
uniform sampler2D dstLayerTex;
uniform bool useAaTex;
uniform vec4 color;
uniform float brushOpacity;
uniform float srcLayerOpacity;
uniform float dstLayerOpacity;
uniform int mergeType;
uniform bool shapeColor;
uniform bool srcLockAlpha;
uniform bool dstLockAlpha;
uniform bool useShape;
uniform bool isHollow;
uniform bool eraser;

#ifdef FRAMEBUFFER_FETCH
// Drawn in place: the backdrop is the pixel the fragment writes, read in
// order with the passes before it (dstLayerTex is not read).
inout vec4 fragColor;
#else
out vec4 fragColor;
#endif

// ---- blend mode ----
// Colour: the source's hue and saturation with the backdrop's luminosity.
float lum(vec3 c) {
    return dot(c, vec3(0.3, 0.59, 0.11));
}

vec3 clipColor(vec3 c) {
    float l = lum(c);
    float n = min(min(c.r, c.g), c.b);
    float x = max(max(c.r, c.g), c.b);
    if (n < 0.0) {
        c = l + (c - l) * l / (l - n);
    }
    if (x > 1.0) {
        c = l + (c - l) * (1.0 - l) / (x - l);
    }
    return c;
}

vec3 blendColor(vec3 cb, vec3 cs) {
    return clipColor(cs + (lum(cb) - lum(cs)));
}
// ---- end of blend mode ----

vec3 straight(vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

vec4 strokeColor() {
    vec4 s = texture(canvasTex, vTexcoord);
    float a = s.a;
    // An eraser takes out the whole dab: the hollow core is a paint effect.
    if (isHollow && !eraser) {
        a *= 1.0 - clamp(s.r, 0.0, 1.0);
    }
    if (useAaTex) {
        a += texture(aaTex, vTexcoord).a * (1.0 - a);
    }
    vec3 rgb = (shapeColor && useShape && !isHollow) ? straight(s) : straight(color);
    return vec4(rgb * a, a);
}

vec4 layerWithStroke(vec4 layer) {
    vec4 p = strokeColor() * brushOpacity;
    if (eraser) {
        return layer * (1.0 - p.a);
    }
    if (srcLockAlpha) {
        return p * layer.a + layer * (1.0 - p.a);
    }
    return p + layer * (1.0 - p.a);
}

vec4 blendOver(vec4 s, vec4 b) {
    vec3 mixed = s.a * b.a * clamp(blendColor(straight(b), straight(s)), 0.0, 1.0);
    if (dstLockAlpha) {
        return vec4(b.rgb * (1.0 - s.a) + mixed, b.a);
    }
    return vec4(s.rgb * (1.0 - b.a) + b.rgb * (1.0 - s.a) + mixed, s.a + b.a - s.a * b.a);
}

void main() {
    vec4 layer = texture(srcLayerTex, vTexcoord);
    if (mergeType == 0) {
        fragColor = layerWithStroke(layer);
        return;
    }
    if (mergeType == 2) {
        layer = layerWithStroke(layer);
    }
#ifdef FRAMEBUFFER_FETCH
    vec4 backdrop = fragColor;
#else
    vec4 backdrop = texture(dstLayerTex, vTexcoord);
#endif
    fragColor = blendOver(layer * srcLayerOpacity, backdrop * dstLayerOpacity);
}
