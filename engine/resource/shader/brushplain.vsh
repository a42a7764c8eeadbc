// The vertex stage of the common dab (brushplain.fsh): brush.vsh without the
// outputs that stage never reads. The corner of the dab square is taken from
// the vertex's place among the six of its dab, in the order the dab walk
// writes them, (TL, BL, TR) and (TR, BL, BR), so no texture coordinates are
// uploaded with every dab.
in vec3 inPosition;
in float halfLineWidth;

uniform mat4 mvpMatrix;

out vec2 vTexcoord;
out float vFlow;
out float vHalfWidth;

void main() {
    int corner = gl_VertexID % 6;
    vTexcoord = vec2(corner == 2 || corner == 3 || corner == 5 ? 1.0 : 0.0,
                     corner == 1 || corner == 4 || corner == 5 ? 1.0 : 0.0);
    vFlow = inPosition.z;
    vHalfWidth = halfLineWidth;
    gl_Position = mvpMatrix * vec4(inPosition.xy, 0.0, 1.0);
}
