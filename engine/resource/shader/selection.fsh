// A layer cut by a selection. The mask is the selection overlay: opaque
// where nothing is selected, erased (transparent) where the lasso selected.
// isSel keeps what lies inside the selection, otherwise what lies outside.
in vec2 vTexcoord;

uniform sampler2D tex;
uniform sampler2D texMask;
uniform bool isSel;

out vec4 fragColor;

void main() {
    vec4 c = texture(tex, vTexcoord);
    float m = texture(texMask, vTexcoord).a;
    fragColor = c * (isSel ? 1.0 - m : m);
}
