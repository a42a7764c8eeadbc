// Does not compile: the failure path of the shader build.
out vec4 fragColor;
void main() {
    fragColor = undefinedName;
}
