// The cross-hair cursor: a horizontal and a vertical one-pixel line through
// the centre of a quad crossSize pixels wide, contrasting with the picture
// under it (brushTex) as the brush outline does.
in vec2 vTexcoord;
in vec2 vBrushTexCoord;

uniform float crossSize;
uniform sampler2D brushTex;

out vec4 fragColor;

void main() {
    vec2 p = abs(vTexcoord - 0.5) * crossSize;
    float line = 1.0 - smoothstep(0.25, 0.75, min(p.x, p.y));
    vec4 under = texture(brushTex, vBrushTexCoord);
    float light = dot(under.rgb + vec3(1.0 - under.a), vec3(0.299, 0.587, 0.114));
    vec3 ink = light > 0.5 ? vec3(0.1) : vec3(1.0);
    fragColor = vec4(ink, 1.0) * line;
}
