// On-canvas handles. The image by kind: 0 scale, 1 vertical scale,
// 2 horizontal scale, 3 rotate, anything else the plain handle. The handle
// being pressed (its index equals pressIndex) is tinted blue.
in vec2 vTexcoord;
flat in int vTexType;
flat in int vPtIndex;

uniform sampler2D scaTex;
uniform sampler2D vscaTex;
uniform sampler2D hscaTex;
uniform sampler2D rotTex;
uniform sampler2D commonTex;
uniform int pressIndex;

out vec4 fragColor;

void main() {
    // Sampled unconditionally: neighbouring handles of other kinds share
    // pixel quads, where a sample inside a branch has no defined derivatives.
    vec4 sca = texture(scaTex, vTexcoord);
    vec4 vsca = texture(vscaTex, vTexcoord);
    vec4 hsca = texture(hscaTex, vTexcoord);
    vec4 rot = texture(rotTex, vTexcoord);
    vec4 plain = texture(commonTex, vTexcoord);
    vec4 c = vTexType == 0 ? sca
           : vTexType == 1 ? vsca
           : vTexType == 2 ? hsca
           : vTexType == 3 ? rot
           : plain;
    if (vPtIndex == pressIndex) {
        c.rgb = mix(c.rgb, vec3(0.19, 0.55, 1.0) * c.a, 0.45);
    }
    fragColor = c;
}
