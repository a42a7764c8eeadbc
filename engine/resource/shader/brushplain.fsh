// The common dab of brush.fsh: no shape image, no grain and no hollow core.
// It computes exactly what brush.fsh computes for such a dab, step by step
// in the same order, so the two give the same bytes; it only leaves out the
// branches and texture look-ups the common dab never takes, which on a
// software rasterizer are paid for every fragment, and takes what is the
// same for the whole dab from the vertex stage (brushplain.vsh).
in vec2 vTexcoord;
flat in float vFlow;
flat in float vSolid;
flat in vec3 vStraight;

uniform float roundness;
uniform bool pixelPen;
uniform bool isSquare;
uniform vec4 brushColor;

out vec4 fragColor;

float tip(vec2 uv) {
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
        return 0.0;
    }
    vec2 p = uv - 0.5;
    float d = isSquare ? max(abs(p.x), abs(p.y)) : length(p);
    float radius = max(roundness, 0.0);
    return 1.0 - smoothstep(vSolid, radius, d);
}

void main() {
    float cover = pixelPen ? 1.0 : tip(vTexcoord) * 1.0;
    float alpha = clamp(cover * vFlow, 0.0, 1.0) * brushColor.a;
    fragColor = vec4(vStraight * alpha, alpha);
}
