// Invert: every colour channel becomes its complement, coverage is kept.
// On premultiplied colour 1 - c/a, premultiplied again, is simply a - c.
uniform sampler2D srcTex;

in vec2 vTexcoord;
out vec4 fragColor;

void main() {
    vec4 c = texture(srcTex, vTexcoord);
    fragColor = vec4(c.a - c.rgb, c.a);
}
