// The eyedropper loupe: a ring circW pixels wide just inside a square of
// 2 x pickSize pixels around the pointer; its upper half shows the colour
// under the pointer (newColor), its lower half the current colour (oldColor),
// each edged with a thin grey rim so it stands out on any picture.
in vec2 vTexcoord;

uniform float pickSize;
uniform float circW;
uniform vec4 oldColor;
uniform vec4 newColor;

out vec4 fragColor;

float band(float d, float from, float to) {
    return clamp(d - from + 0.5, 0.0, 1.0) * clamp(to - d + 0.5, 0.0, 1.0);
}

void main() {
    vec2 p = (vTexcoord - 0.5) * 2.0 * pickSize;
    float d = length(p);
    float outer = pickSize - 1.0;
    float inner = outer - circW;
    vec4 c = (p.y >= 0.0 ? newColor : oldColor) * band(d, inner, outer);
    float rim = max(band(d, outer - 1.0, outer), band(d, inner, inner + 1.0)) * 0.8;
    fragColor = vec4(vec3(0.55), 1.0) * rim + c * (1.0 - rim);
}
