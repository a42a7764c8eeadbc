// Handle quads in widget pixels; every vertex carries the image it shows
// (aTexType) and the index of its handle (aPtIndex), equal over a quad.
in vec3 inPosition;
in vec2 inTexcoord;
in float aTexType;
in float aPtIndex;

uniform mat4 mvpMatrix;

out vec2 vTexcoord;
flat out int vTexType;
flat out int vPtIndex;

void main() {
    vTexcoord = inTexcoord;
    vTexType = int(floor(aTexType + 0.5));
    vPtIndex = int(floor(aPtIndex + 0.5));
    gl_Position = mvpMatrix * vec4(inPosition, 1.0);
}
