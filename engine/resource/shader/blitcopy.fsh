// The common case of blit.fsh: blitType 0 (or any value but 1 and 2), no
// bottom colour, no edge smoothing and no reduced-size averaging. It computes
// exactly what blit.fsh computes for such a draw, in the same order, so the
// two give the same bytes; it only leaves out the branches and the averaging
// loop, which on a software rasterizer are paid for every fragment whether
// taken or not.
in vec2 vTexcoord;

uniform sampler2D srcImage;
uniform float opacity;

out vec4 fragColor;

void main() {
    vec4 c = texture(srcImage, vTexcoord);
    c *= opacity;
    fragColor = c;
}
