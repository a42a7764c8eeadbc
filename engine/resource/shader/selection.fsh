// A layer cut by a selection: the mask layer's alpha is the selection; isSel
// keeps what lies inside it, otherwise what lies outside.
in vec2 vTexcoord;

uniform sampler2D tex;
uniform sampler2D texMask;
uniform bool isSel;

out vec4 fragColor;

void main() {
    vec4 c = texture(tex, vTexcoord);
    float m = texture(texMask, vTexcoord).a;
    fragColor = c * (isSel ? m : 1.0 - m);
}
