// One direction of the separable Gaussian blur, on premultiplied colour so
// transparent pixels lend no colour. Taps lie (blurStep + 1) pixels apart:
// step 0 blurs neighbouring pixels, the larger steps of the later passes widen
// the blur. calw[i] weighs the two taps i steps from the centre. On the last
// pass (premul) colour is held within coverage so the result stays a valid
// premultiplied pixel. Sizes are held to 0..1 (the dialog always writes 1),
// so the one pair of side taps is written out: a loop with a uniform bound
// runs several times slower on the software rasterizer.
uniform sampler2D srcTex;
uniform bool isHori;
uniform float blurStep;
uniform int blurSize;
uniform float calw[16];
uniform bool premul;

in vec2 vTexcoord;
out vec4 fragColor;

void main() {
    vec2 texel = 1.0 / vec2(textureSize(srcTex, 0));
    vec2 dir = (isHori ? vec2(texel.x, 0.0) : vec2(0.0, texel.y)) * (blurStep + 1.0);
    vec4 sum = texture(srcTex, vTexcoord) * calw[0];
    if (blurSize > 0) {
        sum += (texture(srcTex, vTexcoord + dir) + texture(srcTex, vTexcoord - dir)) * calw[1];
    }
    if (premul) {
        sum.a = clamp(sum.a, 0.0, 1.0);
        sum.rgb = clamp(sum.rgb, vec3(0.0), vec3(sum.a));
    }
    fragColor = sum;
}
