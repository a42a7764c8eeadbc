// Hue, saturation, brightness and contrast, in this order, on the
// unpremultiplied colour:
//   hue        shifts the HSL hue by an angle in radians;
//   saturation multiplies the HSL saturation (0 grey, 1 unchanged, 2 double);
//   brightness -1..1 moves towards black (c * (1 + b)) or white
//              (c + (1 - c) * b);
//   contrast   scales around mid grey: (c - 0.5) * contrast + 0.5.
// Coverage is kept.
uniform sampler2D srcTex;
uniform float brightness;
uniform float contrast;
uniform float saturation;
uniform float hue;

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
    vec3 hsl = rgbToHsl(c.rgb / c.a);
    hsl.x = fract(hsl.x + hue / 6.2831853);
    hsl.y = clamp(hsl.y * saturation, 0.0, 1.0);
    vec3 rgb = hslToRgb(hsl);
    if (brightness >= 0.0) {
        rgb = rgb + (1.0 - rgb) * brightness;
    } else {
        rgb = rgb * (1.0 + brightness);
    }
    rgb = clamp((rgb - 0.5) * contrast + 0.5, 0.0, 1.0);
    fragColor = vec4(rgb * c.a, c.a);
}
