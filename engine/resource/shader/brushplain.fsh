// The common dab of brush.fsh: no shape image, no grain and no hollow core.
// It computes exactly what brush.fsh computes for such a dab, step by step
// in the same order, so the two give the same bytes; it only leaves out the
// branches and texture look-ups the common dab never takes, which on a
// software rasterizer are paid for every fragment.
in vec2 vTexcoord;
in float vFlow;
in float vHalfWidth;

uniform float roundness;
uniform float hardness;
uniform bool pixelPen;
uniform bool isSquare;
uniform vec4 brushColor;

out vec4 fragColor;

vec3 straight(vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

float tip(vec2 uv, float pixel) {
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
        return 0.0;
    }
    vec2 p = uv - 0.5;
    float d = isSquare ? max(abs(p.x), abs(p.y)) : length(p);
    float radius = max(roundness, 0.0);
    float solid = min(radius * clamp(hardness, 0.0, 1.0), radius - pixel);
    return 1.0 - smoothstep(solid, radius, d);
}

void main() {
    float pixel = 1.0 / max(2.0 * vHalfWidth, 1.0);
    float cover = pixelPen ? 1.0 : tip(vTexcoord, pixel) * 1.0;
    float alpha = clamp(cover * vFlow, 0.0, 1.0) * brushColor.a;
    fragColor = vec4(straight(brushColor) * alpha, alpha);
}
