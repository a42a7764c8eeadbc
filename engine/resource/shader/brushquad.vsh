// The vertex stage of the common dab drawn from four corners a dab
// (brushplain.fsh). Every vertex is one corner, TL, BL, TR, BR in the order
// the dab walk writes them, as (x, y, flow, half side); an index buffer makes
// the dab's two triangles from them. The corner of the dab square is taken
// from the vertex's place among the four of its dab. Everything handed on is
// worked out exactly as in brushplain.vsh, so the two give the same bytes.
in vec4 inDab;

uniform mat4 mvpMatrix;
uniform float roundness;
uniform float hardness;
uniform vec4 brushColor;

out vec2 vTexcoord;
flat out float vFlow;
flat out float vSolid;
flat out vec3 vStraight;

vec3 straight(vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

void main() {
    int corner = gl_VertexID % 4;
    vTexcoord = vec2(corner >= 2 ? 1.0 : 0.0, corner == 1 || corner == 3 ? 1.0 : 0.0);
    vFlow = inDab.z;
    float halfLineWidth = inDab.w;
    float pixel = 1.0 / max(2.0 * halfLineWidth, 1.0);
    float radius = max(roundness, 0.0);
    vSolid = min(radius * clamp(hardness, 0.0, 1.0), radius - pixel);
    vStraight = straight(brushColor);
    gl_Position = mvpMatrix * vec4(inDab.xy, 0.0, 1.0);
}
