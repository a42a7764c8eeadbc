// Bright pass of the glow: pixels whose Rec. 601 luma Y exceeds 1 - thresh
// are kept, weighted by (Y - (1 - thresh)) / thresh; the rest goes
// transparent. thresh is the glow strength: 0 lets nothing through, 1 weights
// every pixel by its luma.
uniform sampler2D srcTex;
uniform float thresh;

in vec2 vTexcoord;
out vec4 fragColor;

void main() {
    vec4 c = texture(srcTex, vTexcoord);
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    float y = dot(rgb, vec3(0.299, 0.587, 0.114));
    float k = clamp((y - (1.0 - thresh)) / max(thresh, 0.0001), 0.0, 1.0);
    fragColor = c * k;
}
