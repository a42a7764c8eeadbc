in vec3 aPosition;
in float aNumber;

uniform mat4 mvpMatrix;

out float vNumber;

void main() {
    vNumber = aNumber;
    gl_Position = mvpMatrix * vec4(aPosition, 1.0);
}
