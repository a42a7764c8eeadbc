// Dashes of vDist units of the running number along the line, alternating
// between the two premultiplied colours (equal colours give a solid line).
in float vNumber;

uniform vec4 vColor;
uniform vec4 vColor2;
uniform float vDist;

out vec4 fragColor;

void main() {
    float dash = mod(floor(vNumber / max(vDist, 0.0001)), 2.0);
    fragColor = dash < 0.5 ? vColor : vColor2;
}
