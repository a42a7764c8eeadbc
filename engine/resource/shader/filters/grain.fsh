// Film grain: one noise value per pixel, the same for its three channels,
// added to the unpremultiplied colour. The noise is an integer hash of the
// pixel's position in the picture (x from the left, y from the top), so the
// same picture always gets the same grain. stren is the largest offset in
// 8-bit levels (0..60). Coverage is kept.
uniform sampler2D srcTex;
uniform float stren;

in vec2 vTexcoord;
out vec4 fragColor;

uint mixBits(uint x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

void main() {
    ivec2 size = textureSize(srcTex, 0);
    ivec2 p = clamp(ivec2(floor(vTexcoord * vec2(size))), ivec2(0), size - 1);
    vec4 c = texelFetch(srcTex, p, 0);
    if (c.a <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    uint n = mixBits(uint(p.x) + mixBits(uint(size.y - 1 - p.y)));
    float u = float(n >> 8) / 16777216.0;
    float offset = (u * 2.0 - 1.0) * stren / 255.0;
    vec3 rgb = clamp(c.rgb / c.a + offset, 0.0, 1.0);
    fragColor = vec4(rgb * c.a, c.a);
}
