// Oil painting: the Kuwahara filter. Of the four (r + 1) x (r + 1) windows
// that have the pixel as a corner (up-left, up-right, down-left, down-right),
// the one whose colours vary least (the sum of the variances of its
// premultiplied red, green and blue) gives the pixel its mean colour; ties go
// to the first in that order. The radius r is stren rounded, 0..10; 0 leaves
// the picture. texsize is the size of one pixel in texture coordinates.
// Built with BY_TEXEL where every tap is a whole texel of the source (the
// canvas pixel is the texture's): the taps are fetched by index, clamped to
// the edge as the sampler's clamp-to-edge, without the arithmetic of a
// sampled read. Built with FIXED_RADIUS, the radius is that number.
uniform sampler2D srcTex;
uniform float stren;
uniform vec2 texsize;

in vec2 vTexcoord;
out vec4 fragColor;

const int MAX_RADIUS = 10;

void main() {
#ifdef FIXED_RADIUS
    // Built for the radius stren rounds to: the loops' counts are fixed.
    const int radius = FIXED_RADIUS;
#else
    int radius = int(floor(clamp(stren, 0.0, float(MAX_RADIUS)) + 0.5));
#endif
    if (radius == 0) {
        fragColor = texture(srcTex, vTexcoord);
        return;
    }
#ifdef BY_TEXEL
    // The texel nearest sampling picks at the pixel's coordinate.
    ivec2 size = textureSize(srcTex, 0);
    ivec2 last = size - 1;
    ivec2 p = ivec2(vTexcoord * vec2(size));
#endif
    float n = float((radius + 1) * (radius + 1));
    float best = 1e30;
    vec4 bestMean = vec4(0.0);
    for (int q = 0; q < 4; ++q) {
        // Texture rows grow towards the top of the picture.
#ifdef BY_TEXEL
        int sx = (q == 0 || q == 2) ? -1 : 1;
        int sy = q < 2 ? 1 : -1;
#else
        float sx = (q == 0 || q == 2) ? -1.0 : 1.0;
        float sy = q < 2 ? 1.0 : -1.0;
#endif
        vec4 sum = vec4(0.0);
        vec3 sum2 = vec3(0.0);
        for (int j = 0; j <= MAX_RADIUS; ++j) {
            if (j > radius) {
                break;
            }
            for (int i = 0; i <= MAX_RADIUS; ++i) {
                if (i > radius) {
                    break;
                }
#ifdef BY_TEXEL
                vec4 c = texelFetch(srcTex, clamp(p + ivec2(sx * i, sy * j), ivec2(0), last), 0);
#else
                vec4 c = texture(srcTex, vTexcoord + vec2(sx * float(i), sy * float(j)) * texsize);
#endif
                sum += c;
                sum2 += c.rgb * c.rgb;
            }
        }
        vec4 mean = sum / n;
        vec3 v = sum2 / n - mean.rgb * mean.rgb;
        float var = v.r + v.g + v.b;
        if (var < best) {
            best = var;
            bestMean = mean;
        }
    }
    fragColor = bestMean;
}
