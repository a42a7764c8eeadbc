// The backdrop behind a picture. With the background shown it is the
// background colour; with it hidden, the usual transparency checkerboard of
// white and light grey squares, unitSize device pixels wide, fixed to the
// window so that it neither scales nor turns with the view.
uniform vec4 color;
uniform float bgVisible;
uniform float unitSize;

out vec4 fragColor;

void main() {
    if (bgVisible > 0.5) {
        fragColor = color;
        return;
    }
    vec2 cell = floor(gl_FragCoord.xy / max(unitSize, 1.0));
    float odd = mod(cell.x + cell.y, 2.0);
    fragColor = vec4(vec3(mix(1.0, 0.8, odd)), 1.0);
}
