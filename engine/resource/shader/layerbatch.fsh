// Several layers composed over the picture in one pass, in place: each
// fragment reads the picture's own pixel once (by framebuffer fetch where the
// context has it, else from the picture's texture behind a barrier, with the
// same texture coordinates as the layers, nearest sampling), lays its layers over it and
// writes it once. It must give the bytes of drawing the layers one by
// one, so between layers the colour goes through what storing it in the
// 8-bit picture and reading it back does (round to nearest even of c * 255,
// then k * (1 / 255)), and each layer is laid as its own pass would:
// mode 0 as the fixed-function premultiplied source-over of the copy pass
// (the source stored to 8 bits first, then d * (255 - sa) / 255 rounded as
// the rasterizer's 8-bit blend rounds it, added with saturation), modes 11
// to 13 as the fixed-function multiply, screen and linear dodge of older
// works, made of the same rounded products, modes 1 to 10 as their blend
// shader (blendOver of the layer times its opacity over the picture). Each program is built for one sequence of modes: the number
// of layers, their samplers and opacities, their modes and the functions of
// those modes (taken from the blend shaders' files) are put in where the
// first marker line stands, and a lay() call a layer, bottom first, where
// the second one stands: with the modes as constants the compiler leaves
// out every branch the batch does not take.
// The software rasterizer runs both sides of a branch it cannot rule out,
// so a mode chosen at run time would cost every layer all the modes.
in vec2 vTexcoord;

#ifdef FRAMEBUFFER_FETCH
// The picture's pixel as the fragment finds it, in order with the passes
// before: no barrier, and no wait for them to finish.
inout vec4 fragColor;
#else
uniform sampler2D pictureTex;
out vec4 fragColor;
#endif

//@BLEND_MODES@

vec3 straight(vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

vec4 blendOver(int mode, vec4 s, vec4 b) {
    vec3 mixed = s.a * b.a * clamp(blendColorOf(mode, straight(b), straight(s)), 0.0, 1.0);
    return vec4(s.rgb * (1.0 - b.a) + b.rgb * (1.0 - s.a) + mixed, s.a + b.a - s.a * b.a);
}

ivec4 store(vec4 c) {
    return ivec4(roundEven(clamp(c, 0.0, 1.0) * 255.0));
}

vec4 load(ivec4 p) {
    return vec4(p) * (1.0 / 255.0);
}

// a * b / 255 as the rasterizer's 8-bit blending rounds it.
ivec4 mul8(ivec4 a, ivec4 b) {
    ivec4 t = a * b;
    return (t + (t >> 8) + 128) >> 8;
}

ivec4 lay(ivec4 picture, vec4 texel, int mode, float opacity) {
    if (mode == 0 || mode >= 11) {
        // Fixed-function blending of the source stored to 8 bits, each
        // product rounded, the sum saturated.
        ivec4 s = store(texel * opacity);
        ivec4 keep = mul8(picture, ivec4(255 - s.a));
        if (mode == 11) {
            // Multiply: the source times the picture, over it.
            return min(mul8(s, picture) + keep, ivec4(255));
        }
        if (mode == 12) {
            // Screen: the picture kept by the source's complement, channel by channel.
            return min(s + mul8(picture, ivec4(255) - s), ivec4(255));
        }
        if (mode == 13) {
            // Linear dodge: the sum of the colours; alpha as source-over.
            return min(ivec4(s.rgb + picture.rgb, s.a + keep.a), ivec4(255));
        }
        return min(s + keep, ivec4(255));
    }
    return store(blendOver(mode, texel * opacity, load(picture) * 1.0));
}

void main() {
#ifdef FRAMEBUFFER_FETCH
    ivec4 p = ivec4(fragColor * 255.0 + 0.5);
#else
    ivec4 p = ivec4(texture(pictureTex, vTexcoord) * 255.0 + 0.5);
#endif
    //@LAYERS@
    fragColor = load(p);
}
