// A layer with the stroke in progress over it, in one pass.
//
// The stroke buffer (mask) holds the dabs as the brush drew them, and aaTex
// (with useAaTex) the leaf pen's edge dabs; their coverages are united. The
// stroke is shown in the brush colour, except that a shape brush with its
// own colours (useShape and shapeColor) keeps the colours it was drawn in.
// A hollow stroke (isHollow) holds in its colour channels how much of each
// pixel lies inside a dab's hollow core; that part is cut out, leaving the
// outline of the stroke. brushOpacity applies to the whole stroke, which
// then lies over the layer (mTex), or with isLockAlpha only where the layer
// already has paint. isColorMask shows the stroke alone, as the brush
// preview does: in maskColor when it has any alpha, else in its own colour.
// useClipMask multiplies the result by the alpha of clipMaskImg. Everything
// is scaled by opacity (the layer's).
in vec2 vTexcoord;

uniform sampler2D mTex;
uniform sampler2D mask;
uniform sampler2D aaTex;
uniform sampler2D clipMaskImg;
uniform bool useAaTex;
uniform float opacity;
uniform float brushOpacity;
uniform vec4 color;
uniform bool isColorMask;
uniform vec4 maskColor;
uniform bool isLockAlpha;
uniform bool useClipMask;
uniform bool shapeColor;
uniform bool useShape;
uniform bool isHollow;

out vec4 fragColor;

vec3 straight(vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

vec4 strokeColor() {
    vec4 s = texture(mask, vTexcoord);
    float a = s.a;
    if (isHollow) {
        a *= 1.0 - clamp(s.r, 0.0, 1.0);
    }
    if (useAaTex) {
        a += texture(aaTex, vTexcoord).a * (1.0 - a);
    }
    vec3 rgb = (shapeColor && useShape && !isHollow) ? straight(s) : straight(color);
    return vec4(rgb * a, a);
}

void main() {
    vec4 p = strokeColor() * brushOpacity;
    vec4 result;
    if (isColorMask) {
        result = maskColor.a > 0.0 ? maskColor * p.a : p;
    } else {
        vec4 layer = texture(mTex, vTexcoord);
        result = isLockAlpha ? p * layer.a + layer * (1.0 - p.a) : p + layer * (1.0 - p.a);
    }
    if (useClipMask) {
        result *= texture(clipMaskImg, vTexcoord).a;
    }
    fragColor = result * opacity;
}
