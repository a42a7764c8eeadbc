// A layer with the eraser stroke in progress taken out of it: the united
// coverage of the stroke buffer (mask) and, with useAaTex, aaTex, times
// brushOpacity, removes that much of the layer (mTex). isColorMask shows the
// stroke alone in maskColor instead (the brush preview of an eraser).
// useClipMask multiplies by the alpha of clipMaskImg; all is scaled by
// opacity.
in vec2 vTexcoord;

uniform sampler2D mTex;
uniform sampler2D mask;
uniform sampler2D aaTex;
uniform sampler2D clipMaskImg;
uniform bool useAaTex;
uniform float opacity;
uniform float brushOpacity;
uniform bool isColorMask;
uniform vec4 maskColor;
uniform bool useClipMask;

out vec4 fragColor;

void main() {
    float a = texture(mask, vTexcoord).a;
    if (useAaTex) {
        a += texture(aaTex, vTexcoord).a * (1.0 - a);
    }
    a *= brushOpacity;
    vec4 result = isColorMask ? maskColor * a : texture(mTex, vTexcoord) * (1.0 - a);
    if (useClipMask) {
        result *= texture(clipMaskImg, vTexcoord).a;
    }
    fragColor = result * opacity;
}
