// One brush dab as premultiplied brushColor times its coverage.
//
// Tip. A pixel pen fills its whole grid cell, hard-edged. A shape brush
// (useShape) uses the shape image's alpha as the tip; with rgbToAlpha dark
// parts of the image are opaque and light parts clear (alpha x (1 - luma));
// reverseShape inverts the tip. Otherwise the tip is a disc (a square with
// isSquare) of radius roundness in dab units (0.5 touches the sides), solid
// out to hardness x radius and fading to nothing at the radius; at least one
// pixel of the edge is always soft, which anti-aliases hard brushes.
//
// Grain (useTex). The texture lies on the canvas, not on the dab, so it does
// not turn or slide with the dabs: one texture repeat is texWidth x texScale
// canvas pixels, shifted by the dab's texture offset. Its luma is the grain
// value, bright letting the paint through; reverseTex inverts it. contrast
// (-100 to 100) spreads the values about the middle grey (x1 at 0, x4 at
// 100, flat at -100) and depth (0 to 100) is how far the grain may take
// paint away (0 none, 100 all). Brushes of the model before version 8 carried
// no usable contrast and depth: they draw with 100 and 15, the values such
// brushes receive when they are brought to version 8.
//
// The flow (third position component) scales the dab. A shape brush with
// shapeColor paints the shape image's own colours, others brushColor.
//
// Hollow dabs (hollowVal > 0, up to 0.5): the dab's core, the tip shrunk to
// 1.8 x hollowVal (at most 0.95) of its size, is written to the colour
// channels, which the pass blends additively, so the buffer holds in its
// colour how much of each pixel lies inside any dab's core; alpha is the
// whole dab as usual. The composition removes the cores (the stroke shows
// only its outline) and colours the rest with the brush colour.
in vec2 vTexcoord;
in vec2 vCanvasPos;
in float vFlow;
in float vTexOffset;
in float vHalfWidth;

uniform sampler2D baseImage;
uniform float roundness;
uniform float texWidth;
uniform float hardness;
uniform float texScale;
uniform bool useTex;
uniform bool reverseTex;
uniform bool useShape;
uniform sampler2D shapeTex;
uniform bool reverseShape;
uniform float contrast;
uniform float depth;
uniform int ver;
uniform bool pixelPen;
uniform bool shapeColor;
uniform bool isSquare;
uniform bool rgbToAlpha;
uniform vec4 brushColor;
uniform float hollowVal;

out vec4 fragColor;

float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

vec3 straight(vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

// Coverage of the tip at a point of the dab square; `pixel` is the size of
// one canvas pixel in dab units.
float tip(vec2 uv, float pixel) {
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
        return 0.0;
    }
    if (useShape) {
        // Level 0 explicitly: this runs in non-uniform control flow.
        vec4 s = textureLod(shapeTex, uv, 0.0);
        float m = rgbToAlpha ? s.a * (1.0 - luma(straight(s))) : s.a;
        return reverseShape ? 1.0 - m : m;
    }
    vec2 p = uv - 0.5;
    float d = isSquare ? max(abs(p.x), abs(p.y)) : length(p);
    float radius = max(roundness, 0.0);
    float solid = min(radius * clamp(hardness, 0.0, 1.0), radius - pixel);
    return 1.0 - smoothstep(solid, radius, d);
}

float grain() {
    if (!useTex) {
        return 1.0;
    }
    float repeat = max(texWidth * texScale, 1.0);
    vec2 uv = fract(vCanvasPos / repeat + vec2(vTexOffset));
    float g = luma(straight(textureLod(baseImage, uv, 0.0)));
    float c = ver < 8 ? 100.0 : clamp(contrast, -100.0, 100.0);
    float strength = (ver < 8 ? 15.0 : clamp(depth, 0.0, 100.0)) / 100.0;
    float spread = c >= 0.0 ? 1.0 + 3.0 * c / 100.0 : 1.0 + c / 100.0;
    g = clamp((g - 0.5) * spread + 0.5, 0.0, 1.0);
    if (reverseTex) {
        g = 1.0 - g;
    }
    return 1.0 - strength * (1.0 - g);
}

void main() {
    float pixel = 1.0 / max(2.0 * vHalfWidth, 1.0);
    float cover = pixelPen ? 1.0 : tip(vTexcoord, pixel) * grain();
    float alpha = clamp(cover * vFlow, 0.0, 1.0) * brushColor.a;
    if (hollowVal > 0.0) {
        float core = 0.0;
        float k = min(1.8 * hollowVal, 0.95);
        if (!pixelPen) {
            core = tip(vec2(0.5) + (vTexcoord - 0.5) / k, pixel / k);
        }
        fragColor = vec4(vec3(core), alpha);
        return;
    }
    vec3 rgb = (useShape && shapeColor && !pixelPen) ? straight(textureLod(shapeTex, vTexcoord, 0.0))
                                                     : straight(brushColor);
    fragColor = vec4(rgb * alpha, alpha);
}
