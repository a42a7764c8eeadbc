// Emboss: the 3 x 3 kernel ufilt (row by row from the top of the picture,
// left to right) applied to the premultiplied colour; coverage stays as it
// was and colour is held within it. texsize is the size of one pixel in
// texture coordinates. Texture rows grow towards the top of the picture.
uniform sampler2D srcTex;
uniform float ufilt[9];
uniform vec2 texsize;

in vec2 vTexcoord;
out vec4 fragColor;

// The kernel's corners top right and bottom left are always zero, and the
// centre tap is the pixel itself: seven fetches, added in the kernel's
// order (adding a zero changes no sum).
void main() {
    vec4 c = texture(srcTex, vTexcoord);
    vec2 dx = vec2(texsize.x, 0.0);
    vec2 dy = vec2(0.0, texsize.y);
    vec3 sum = vec3(0.0);
    sum += texture(srcTex, vTexcoord - dx + dy).rgb * ufilt[0];
    sum += texture(srcTex, vTexcoord + dy).rgb * ufilt[1];
    sum += texture(srcTex, vTexcoord - dx).rgb * ufilt[3];
    sum += c.rgb * ufilt[4];
    sum += texture(srcTex, vTexcoord + dx).rgb * ufilt[5];
    sum += texture(srcTex, vTexcoord - dy).rgb * ufilt[7];
    sum += texture(srcTex, vTexcoord + dx - dy).rgb * ufilt[8];
    fragColor = vec4(clamp(sum, vec3(0.0), vec3(c.a)), c.a);
}
