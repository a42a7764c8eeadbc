// One texture drawn through a matrix.
//
// blitType: 0 copies the premultiplied texels; 1 reads a texture holding
// straight (not premultiplied) colour and premultiplies it, which converts
// raw layer files of old drafts; 2 copies for read-back and limits every
// colour channel to alpha, so that what leaves the GPU is always a valid
// premultiplied pixel (additive passes can leave colour above alpha). Any
// other value copies like 0.
//
// The texel is scaled by opacity, then, with useBotColor, laid over botColor.
// needAA: when the picture is drawn reduced (scal, target pixels per source
// pixel, below 1) each target pixel averages the source pixels it covers
// (2 x 2 taps, 4 x 4 with highQuality) instead of picking a few of them.
// needBorderAA: the outermost target pixel of the picture blends towards
// borderAAColor by how much of it the picture covers, so that a turned or
// scaled canvas shows smooth edges against the window background.
in vec2 vTexcoord;

uniform sampler2D srcImage;
uniform float opacity;
uniform int blitType;
uniform vec4 botColor;
uniform bool useBotColor;
uniform bool needAA;
uniform float scal;
uniform vec4 borderAAColor;
uniform bool needBorderAA;
uniform vec2 srcImgSize;
uniform bool highQuality;

out vec4 fragColor;

vec4 sampleSource(vec2 uv) {
    if (!needAA || scal <= 0.0 || scal >= 1.0 || srcImgSize.x < 1.0 || srcImgSize.y < 1.0) {
        return texture(srcImage, uv);
    }
    vec2 footprint = vec2(1.0 / scal) / srcImgSize;
    int taps = highQuality ? 4 : 2;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j) {
        if (j >= taps) {
            break;
        }
        for (int i = 0; i < 4; ++i) {
            if (i >= taps) {
                break;
            }
            vec2 offset = (vec2(float(i), float(j)) + 0.5) / float(taps) - 0.5;
            sum += textureLod(srcImage, uv + offset * footprint, 0.0);
        }
    }
    return sum / float(taps * taps);
}

void main() {
    vec2 rate = fwidth(vTexcoord);
    vec4 c = sampleSource(vTexcoord);
    if (blitType == 1) {
        c.rgb *= c.a;
    } else if (blitType == 2) {
        c.rgb = min(c.rgb, vec3(c.a));
    }
    c *= opacity;
    if (useBotColor) {
        c += botColor * (1.0 - c.a);
    }
    if (needBorderAA) {
        vec2 edge = min(vTexcoord, 1.0 - vTexcoord) / max(rate, vec2(1e-6));
        float cover = clamp(min(edge.x, edge.y), 0.0, 1.0);
        c = mix(borderAAColor, c, cover);
    }
    fragColor = c;
}
