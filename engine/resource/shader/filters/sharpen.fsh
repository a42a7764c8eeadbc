// Sharpen: adds sharpStren times the Laplacian of the four direct neighbours,
// c + s * (4c - up - down - left - right), on premultiplied colour; the
// result is held to a valid premultiplied pixel. Edges repeat their pixels.
uniform sampler2D srcTex;
uniform float sharpStren;

in vec2 vTexcoord;
out vec4 fragColor;

vec4 at(ivec2 p, ivec2 last) {
    return texelFetch(srcTex, clamp(p, ivec2(0), last), 0);
}

void main() {
    ivec2 size = textureSize(srcTex, 0);
    ivec2 last = size - 1;
    ivec2 p = clamp(ivec2(floor(vTexcoord * vec2(size))), ivec2(0), last);
    vec4 c = at(p, last);
    vec4 n = at(p + ivec2(0, 1), last) + at(p - ivec2(0, 1), last) + at(p + ivec2(1, 0), last) +
             at(p - ivec2(1, 0), last);
    vec4 r = c + sharpStren * (4.0 * c - n);
    r.a = clamp(r.a, 0.0, 1.0);
    r.rgb = clamp(r.rgb, vec3(0.0), vec3(r.a));
    fragColor = r;
}
