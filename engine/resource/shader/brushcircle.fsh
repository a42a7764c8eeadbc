// The brush outline: a one-pixel ring at roundness x brushWidth pixels from
// the centre of a quad brushWidth pixels wide, drawn dark over light parts
// of the picture (brushTex, seen over white) and light over dark parts.
in vec2 vTexcoord;
in vec2 vBrushTexCoord;

uniform float roundness;
uniform float brushWidth;
uniform sampler2D brushTex;

out vec4 fragColor;

void main() {
    float d = length(vTexcoord - 0.5) * brushWidth;
    float radius = roundness * brushWidth - 1.0;
    float ring = 1.0 - smoothstep(0.5, 1.25, abs(d - radius));
    vec4 under = texture(brushTex, vBrushTexCoord);
    float light = dot(under.rgb + vec3(1.0 - under.a), vec3(0.299, 0.587, 0.114));
    vec3 ink = light > 0.5 ? vec3(0.1) : vec3(1.0);
    fragColor = vec4(ink, 1.0) * ring;
}
