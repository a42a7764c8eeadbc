// The symmetry guide: up to eight rays from the guide's centre, each an
// anti-aliased line 1.5 device pixels wide in a clear blue.
//
// Positions are in units of the viewport height with y upward (device
// pixels over maxSideLen, the viewport height in device pixels). Ray k is
// the part of the line y = lineK[k] x + lineB[k] that leaves centerPt in the
// direction rotAngle[k] (degrees, counter-clockwise); only the first
// lineCount rays are drawn. The rays fade out over the last two percent of
// the widget towards its edges.
in vec2 vTexcoord;

uniform float lineB[8];
uniform float lineK[8];
uniform float rotAngle[8];
uniform int lineCount;
uniform vec2 centerPt;
uniform float maxSideLen;

out vec4 fragColor;

void main() {
    float scale = max(maxSideLen, 1.0);
    vec2 p = gl_FragCoord.xy / scale;
    float cover = 0.0;
    for (int k = 0; k < 8; ++k) {
        if (k >= lineCount) {
            break;
        }
        float a = radians(rotAngle[k]);
        if (dot(p - centerPt, vec2(cos(a), sin(a))) < 0.0) {
            continue;
        }
        float dist = abs(lineK[k] * p.x - p.y + lineB[k]) / sqrt(lineK[k] * lineK[k] + 1.0);
        cover = max(cover, 1.0 - smoothstep(0.25, 1.25, dist * scale));
    }
    vec2 edge = min(vTexcoord, 1.0 - vTexcoord);
    cover *= smoothstep(0.0, 0.02, min(edge.x, edge.y));
    fragColor = vec4(0.2, 0.6, 1.0, 1.0) * (0.85 * cover);
}
