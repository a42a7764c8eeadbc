// Does not compile: the failure path of the shader build.
in vec3 inPosition;
void main() {
    gl_Position = vec4(inPosition, 1.0) * undefinedName;
}
