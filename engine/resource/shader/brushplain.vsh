// The vertex stage of the common dab (brushplain.fsh). The corner of the dab
// square is taken from the vertex's place among the six of its dab, in the
// order the dab walk writes them, (TL, BL, TR) and (TR, BL, BR), so no texture
// coordinates are uploaded with every dab. What is the same for every fragment
// of a dab (its flow, the radius of its solid core and the colour) is worked
// out here, with the very operations of brush.fsh, and handed on flat.
in vec3 inPosition;
in float halfLineWidth;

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
    int corner = gl_VertexID % 6;
    vTexcoord = vec2(corner == 2 || corner == 3 || corner == 5 ? 1.0 : 0.0,
                     corner == 1 || corner == 4 || corner == 5 ? 1.0 : 0.0);
    vFlow = inPosition.z;
    float pixel = 1.0 / max(2.0 * halfLineWidth, 1.0);
    float radius = max(roundness, 0.0);
    vSolid = min(radius * clamp(hardness, 0.0, 1.0), radius - pixel);
    vStraight = straight(brushColor);
    gl_Position = mvpMatrix * vec4(inPosition.xy, 0.0, 1.0);
}
