// Grid and line art: the picture becomes its outlines, drawn black over a
// transparent ground, with a grid of one-pixel lines every gridDist pixels
// from the top-left corner beneath them (grey, or blue with colorGrid;
// getLine hides the grid). Outlines are the Sobel gradient of the picture's
// Rec. 601 luma as seen over white, with taps edgeW pixels from the centre,
// so wider taps give wider lines; a black and white step gives full ink.
uniform sampler2D srcTex;
uniform vec2 texSize;
uniform bool getLine;
uniform float edgeW;
uniform float gridDist;
uniform bool colorGrid;

in vec2 vTexcoord;
out vec4 fragColor;

float lumaOverWhite(vec2 uv) {
    vec4 c = texture(srcTex, uv);
    return dot(c.rgb, vec3(0.299, 0.587, 0.114)) + (1.0 - c.a);
}

void main() {
    vec2 o = vec2(edgeW) / texSize;
    // Texture rows grow towards the top of the picture.
    float tl = lumaOverWhite(vTexcoord + vec2(-o.x, o.y));
    float t = lumaOverWhite(vTexcoord + vec2(0.0, o.y));
    float tr = lumaOverWhite(vTexcoord + vec2(o.x, o.y));
    float l = lumaOverWhite(vTexcoord + vec2(-o.x, 0.0));
    float r = lumaOverWhite(vTexcoord + vec2(o.x, 0.0));
    float bl = lumaOverWhite(vTexcoord + vec2(-o.x, -o.y));
    float b = lumaOverWhite(vTexcoord + vec2(0.0, -o.y));
    float br = lumaOverWhite(vTexcoord + vec2(o.x, -o.y));
    float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    float gy = (tl + 2.0 * t + tr) - (bl + 2.0 * b + br);
    float ink = clamp(sqrt(gx * gx + gy * gy) * 0.25, 0.0, 1.0);

    vec4 grid = vec4(0.0);
    if (!getLine && gridDist >= 1.0) {
        vec2 p = floor(vTexcoord * texSize);
        float x = p.x;
        float y = texSize.y - 1.0 - p.y;
        if (mod(x, gridDist) < 1.0 || mod(y, gridDist) < 1.0) {
            grid = colorGrid ? vec4(0.2, 0.5, 1.0, 1.0) : vec4(0.5, 0.5, 0.5, 1.0);
        }
    }
    fragColor = vec4(grid.rgb * (1.0 - ink), ink + grid.a * (1.0 - ink));
}
