// Dispersion (lateral chromatic aberration): about the centre centerPos
// (fractions of the width and height, measured from the top-left corner) the
// red channel is taken from the picture scaled by 1 + stren / 500 and the blue
// channel from the picture scaled by 1 - stren / 500; green stays. Coverage is
// the largest of the three samples'. _size is the picture size in pixels.
// Green is read where the pass's own pixel lies, on a texel centre: the texel
// itself, which is what linear filtering gives there for a quarter of the
// reads.
uniform sampler2D srcTex;
uniform float stren;
uniform vec2 centerPos;
uniform vec2 _size;

in vec2 vTexcoord;
out vec4 fragColor;

void main() {
    vec2 pos = vTexcoord * _size;
    // Texture rows grow towards the top of the picture.
    vec2 centre = vec2(centerPos.x, 1.0 - centerPos.y) * _size;
    vec2 d = pos - centre;
    float k = stren / 500.0;
    vec4 r = texture(srcTex, (centre + d * (1.0 + k)) / _size);
    ivec2 texels = textureSize(srcTex, 0);
    ivec2 own = clamp(ivec2(floor(vTexcoord * vec2(texels))), ivec2(0), texels - 1);
    vec4 g = texelFetch(srcTex, own, 0);
    vec4 b = texture(srcTex, (centre + d * (1.0 - k)) / _size);
    fragColor = vec4(r.r, g.g, b.b, max(max(r.a, g.a), b.a));
}
