// Colour balance. Each channel of the unpremultiplied colour gets the shift
// of the shadows, the midtones and the highlights, each weighted by how much
// the pixel's HSL lightness l belongs to that range (soft masks that overlap
// around l = 1/3 and l = 2/3, scaled by 0.7). With preserveLuminosity the
// result is given back the pixel's original lightness. Coverage is kept.
uniform sampler2D srcTex;
uniform vec3 shadowsShift;
uniform vec3 midtonesShift;
uniform vec3 highlightsShift;
uniform bool preserveLuminosity;

in vec2 vTexcoord;
out vec4 fragColor;

vec3 rgbToHsl(vec3 c) {
    float mx = max(max(c.r, c.g), c.b);
    float mn = min(min(c.r, c.g), c.b);
    float l = (mx + mn) * 0.5;
    if (mx == mn) {
        return vec3(0.0, 0.0, l);
    }
    float d = mx - mn;
    float s = l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    float h;
    if (mx == c.r) {
        h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    } else if (mx == c.g) {
        h = (c.b - c.r) / d + 2.0;
    } else {
        h = (c.r - c.g) / d + 4.0;
    }
    return vec3(h / 6.0, s, l);
}

float hueToChannel(float p, float q, float t) {
    if (t < 0.0) {
        t += 1.0;
    }
    if (t > 1.0) {
        t -= 1.0;
    }
    if (t < 1.0 / 6.0) {
        return p + (q - p) * 6.0 * t;
    }
    if (t < 0.5) {
        return q;
    }
    if (t < 2.0 / 3.0) {
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    }
    return p;
}

vec3 hslToRgb(vec3 hsl) {
    if (hsl.y <= 0.0) {
        return vec3(hsl.z);
    }
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return vec3(hueToChannel(p, q, hsl.x + 1.0 / 3.0), hueToChannel(p, q, hsl.x),
                hueToChannel(p, q, hsl.x - 1.0 / 3.0));
}

void main() {
    vec4 c = texture(srcTex, vTexcoord);
    if (c.a <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    vec3 rgb = c.rgb / c.a;
    float l = rgbToHsl(rgb).z;
    float shadows = clamp((l - 0.333) / -0.25 + 0.5, 0.0, 1.0) * 0.7;
    float midtones = clamp((l - 0.333) / 0.25 + 0.5, 0.0, 1.0) *
                     clamp((l + 0.333 - 1.0) / -0.25 + 0.5, 0.0, 1.0) * 0.7;
    float highlights = clamp((l + 0.333 - 1.0) / 0.25 + 0.5, 0.0, 1.0) * 0.7;
    rgb = clamp(rgb + shadowsShift * shadows + midtonesShift * midtones +
                    highlightsShift * highlights,
                0.0, 1.0);
    if (preserveLuminosity) {
        vec3 hsl = rgbToHsl(rgb);
        hsl.z = l;
        rgb = hslToRgb(hsl);
    }
    fragColor = vec4(rgb * c.a, c.a);
}
