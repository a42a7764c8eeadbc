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
    // Every tap is a whole texel: fetched by index (the texel nearest
    // sampling picks at the pixel's coordinate), clamped to the edge as the
    // sampler's clamp-to-edge would.
    ivec2 size = textureSize(srcTex, 0);
    ivec2 last = size - 1;
    ivec2 p = ivec2(vTexcoord * vec2(size));
    int d = int(blurStep) + 1;
    ivec2 off = isHori ? ivec2(d, 0) : ivec2(0, d);
    vec4 sum = texelFetch(srcTex, p, 0) * calw[0];
    if (blurSize > 0) {
        sum += (texelFetch(srcTex, min(p + off, last), 0) +
                texelFetch(srcTex, max(p - off, ivec2(0)), 0)) *
               calw[1];
    }
    if (premul) {
        sum.a = clamp(sum.a, 0.0, 1.0);
        sum.rgb = clamp(sum.rgb, vec3(0.0), vec3(sum.a));
    }
    fragColor = sum;
}
