// Brightness to transparency: white vanishes, black stays opaque. The new
// coverage is a * (1 - Y) with Y the Rec. 601 luma of the unpremultiplied
// colour; the colour itself is kept.
uniform sampler2D srcTex;

in vec2 vTexcoord;
out vec4 fragColor;

void main() {
    vec4 c = texture(srcTex, vTexcoord);
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    float keep = 1.0 - clamp(dot(rgb, vec3(0.299, 0.587, 0.114)), 0.0, 1.0);
    fragColor = c * keep;
}
