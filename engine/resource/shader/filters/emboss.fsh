// Emboss: the 3 x 3 kernel ufilt (row by row from the top of the picture,
// left to right) applied to the premultiplied colour; coverage stays as it
// was and colour is held within it. texsize is the size of one pixel in
// texture coordinates. Texture rows grow towards the top of the picture.
uniform sampler2D srcTex;
uniform float ufilt[9];
uniform vec2 texsize;

in vec2 vTexcoord;
out vec4 fragColor;

void main() {
    vec4 c = texture(srcTex, vTexcoord);
    vec3 sum = vec3(0.0);
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            vec2 o = vec2(float(k - 1), float(1 - r)) * texsize;
            sum += texture(srcTex, vTexcoord + o).rgb * ufilt[r * 3 + k];
        }
    }
    fragColor = vec4(clamp(sum, vec3(0.0), vec3(c.a)), c.a);
}
