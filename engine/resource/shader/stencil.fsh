// The solid leaf-pen fill, by the non-zero winding rule.
//
// mType 1 counts: each fan triangle adds one step (1/255) to the red channel
// of the cover surface where it faces front and to the green channel where
// it faces back, and additive blending sums the steps. mType 2 resolves: the
// fragment reads the cover surface at its own pixel (gl_FragCoord over
// canvasSize; the texture coordinates only stand in when no size is given)
// and writes opaque black where the counts differ (the pixel is wound round),
// transparent where they do not. The first copy of a stroke (mirror false)
// writes both, so a pixel that an earlier part of the path filled is emptied
// again once the path winds back over it; mirrored copies (mirror true) only
// add fill and never empty what another copy filled.
in vec2 vTexcoord;

uniform sampler2D tex;
uniform int mType;
uniform vec2 canvasSize;
uniform bool mirror;

out vec4 fragColor;

void main() {
    const float kStep = 1.0 / 255.0;
    if (mType == 1) {
        fragColor = gl_FrontFacing ? vec4(kStep, 0.0, 0.0, 0.0) : vec4(0.0, kStep, 0.0, 0.0);
        return;
    }
    vec2 uv = (canvasSize.x > 0.0 && canvasSize.y > 0.0) ? gl_FragCoord.xy / canvasSize : vTexcoord;
    vec4 cover = texture(tex, uv);
    float winding = floor(cover.r * 255.0 + 0.5) - floor(cover.g * 255.0 + 0.5);
    if (winding != 0.0) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
    } else if (mirror) {
        discard;
    } else {
        fragColor = vec4(0.0);
    }
}
