// Several layers composed over the picture in one pass, in place: each
// fragment reads the picture's own pixel once (the same texture coordinates
// as the layers, nearest sampling), lays up to fifteen layers over
// it and writes it once. It must give the bytes of drawing the layers one by
// one, so between layers the colour goes through what storing it in the
// 8-bit picture and reading it back does (round to nearest even of c * 255,
// then k * (1 / 255)), and each layer is laid as its own pass would:
// mode 0 as the fixed-function premultiplied source-over of the copy pass
// (the source stored to 8 bits first, then d * (255 - sa) / 255 rounded as
// the rasterizer's 8-bit blend rounds it, added with saturation), the other
// modes as their blend shader (blendOver of the layer times its opacity over
// the picture). Each program is built for one sequence of modes: the number
// of layers, their modes and the functions of those modes (taken from the
// blend shaders' files) are put in as constants where the marker line
// stands, so the compiler leaves out every branch the batch does not take.
// The software rasterizer runs both sides of a branch it cannot rule out,
// so a mode chosen at run time would cost every layer all the modes.
in vec2 vTexcoord;

uniform sampler2D pictureTex;
uniform sampler2D layer0;
uniform sampler2D layer1;
uniform sampler2D layer2;
uniform sampler2D layer3;
uniform sampler2D layer4;
uniform sampler2D layer5;
uniform sampler2D layer6;
uniform sampler2D layer7;
uniform sampler2D layer8;
uniform sampler2D layer9;
uniform sampler2D layer10;
uniform sampler2D layer11;
uniform sampler2D layer12;
uniform sampler2D layer13;
uniform sampler2D layer14;
uniform float layerOpacity[15];

out vec4 fragColor;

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

ivec4 lay(ivec4 picture, vec4 texel, int mode, float opacity) {
    if (mode == 0) {
        ivec4 s = store(texel * opacity);
        ivec4 t = picture * (255 - s.a);
        return min(s + ((t + (t >> 8) + 128) >> 8), ivec4(255));
    }
    return store(blendOver(mode, texel * opacity, load(picture) * 1.0));
}

void main() {
    ivec4 p = ivec4(texture(pictureTex, vTexcoord) * 255.0 + 0.5);
    p = lay(p, texture(layer0, vTexcoord), layerMode[0], layerOpacity[0]);
    if (layerCount > 1) {
        p = lay(p, texture(layer1, vTexcoord), layerMode[1], layerOpacity[1]);
    }
    if (layerCount > 2) {
        p = lay(p, texture(layer2, vTexcoord), layerMode[2], layerOpacity[2]);
    }
    if (layerCount > 3) {
        p = lay(p, texture(layer3, vTexcoord), layerMode[3], layerOpacity[3]);
    }
    if (layerCount > 4) {
        p = lay(p, texture(layer4, vTexcoord), layerMode[4], layerOpacity[4]);
    }
    if (layerCount > 5) {
        p = lay(p, texture(layer5, vTexcoord), layerMode[5], layerOpacity[5]);
    }
    if (layerCount > 6) {
        p = lay(p, texture(layer6, vTexcoord), layerMode[6], layerOpacity[6]);
    }
    if (layerCount > 7) {
        p = lay(p, texture(layer7, vTexcoord), layerMode[7], layerOpacity[7]);
    }
    if (layerCount > 8) {
        p = lay(p, texture(layer8, vTexcoord), layerMode[8], layerOpacity[8]);
    }
    if (layerCount > 9) {
        p = lay(p, texture(layer9, vTexcoord), layerMode[9], layerOpacity[9]);
    }
    if (layerCount > 10) {
        p = lay(p, texture(layer10, vTexcoord), layerMode[10], layerOpacity[10]);
    }
    if (layerCount > 11) {
        p = lay(p, texture(layer11, vTexcoord), layerMode[11], layerOpacity[11]);
    }
    if (layerCount > 12) {
        p = lay(p, texture(layer12, vTexcoord), layerMode[12], layerOpacity[12]);
    }
    if (layerCount > 13) {
        p = lay(p, texture(layer13, vTexcoord), layerMode[13], layerOpacity[13]);
    }
    if (layerCount > 14) {
        p = lay(p, texture(layer14, vTexcoord), layerMode[14], layerOpacity[14]);
    }
    fragColor = load(p);
}
