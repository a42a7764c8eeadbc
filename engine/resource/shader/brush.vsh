// Dab quads in canvas pixels. The position's third component is the dab's
// flow; the texture coordinate is the corner in the dab square (0 to 1).
in vec3 inPosition;
in vec2 inTexcoord;
in float inTexOffset;
in float halfLineWidth;

uniform mat4 mvpMatrix;

out vec2 vTexcoord;
out vec2 vCanvasPos;
out float vFlow;
out float vTexOffset;
out float vHalfWidth;

void main() {
    vTexcoord = inTexcoord;
    vCanvasPos = inPosition.xy;
    vFlow = inPosition.z;
    vTexOffset = inTexOffset;
    vHalfWidth = halfLineWidth;
    gl_Position = mvpMatrix * vec4(inPosition.xy, 0.0, 1.0);
}
