// A finished eraser stroke merged into its layer: the united coverage of the
// stroke buffer (mask) and, with useAaTex, aaTex, times brushOpacity, removes
// that much of the layer (mTex).
in vec2 vTexcoord;

uniform sampler2D mTex;
uniform sampler2D mask;
uniform sampler2D aaTex;
uniform bool useAaTex;
uniform float brushOpacity;

out vec4 fragColor;

void main() {
    float a = texture(mask, vTexcoord).a;
    if (useAaTex) {
        a += texture(aaTex, vTexcoord).a * (1.0 - a);
    }
    fragColor = texture(mTex, vTexcoord) * (1.0 - a * brushOpacity);
}
