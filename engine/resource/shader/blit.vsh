// Shared vertex stage of the texture passes: canvas or widget positions
// through the pass matrix, texture coordinates passed on.
in vec3 inPosition;
in vec2 inTexcoord;

uniform mat4 mvpMatrix;

out vec2 vTexcoord;

void main() {
    vTexcoord = inTexcoord;
    gl_Position = mvpMatrix * vec4(inPosition, 1.0);
}
