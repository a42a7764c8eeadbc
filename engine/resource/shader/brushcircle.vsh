// Cursor quads in widget pixels; brushTexCoord is where each corner lies on
// the composed canvas picture, so the cursor can contrast with it.
in vec3 inPosition;
in vec2 inTexcoord;
in vec2 brushTexCoord;

uniform mat4 mvpMatrix;

out vec2 vTexcoord;
out vec2 vBrushTexCoord;

void main() {
    vTexcoord = inTexcoord;
    vBrushTexCoord = brushTexCoord;
    gl_Position = mvpMatrix * vec4(inPosition, 1.0);
}
