// Mosaic: the picture is cut into recSize x recSize cells from its top-left
// corner and every cell is filled with the mean of its premultiplied pixels
// (cells at the right and bottom edges average the pixels they hold). A cell
// size below 2 leaves the picture as it is. Texture row 0 is the bottom of
// the picture.
//
// Two passes, so that each cell is averaged once instead of once for every
// pixel it covers: with cellPass the target is the cell texture, one texel
// per cell (x the cell column, y the cell row from the top), and each
// fragment writes its cell's mean; then the picture's pass fills every pixel
// from its cell's texel in cellTex. The mean is rounded to 8 bits once either
// way, so the pixels are those of averaging at every pixel.
uniform sampler2D srcTex;
uniform sampler2D cellTex;
uniform bool cellPass;
uniform float recSize;
uniform float texWidth;
uniform float texHeight;

in vec2 vTexcoord;
out vec4 fragColor;

const int MAX_CELL = 60;

// The mean of the cell whose top-left pixel is (x0, y0), y0 counted from the
// top of the picture.
vec4 cellMean(ivec2 size, int cell, int x0, int y0) {
    int w = min(cell, size.x - x0);
    int h = min(cell, size.y - y0);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < MAX_CELL; ++j) {
        if (j >= h) {
            break;
        }
        int row = size.y - 1 - (y0 + j);
        vec4 line = vec4(0.0);
        for (int i = 0; i < MAX_CELL; ++i) {
            if (i >= w) {
                break;
            }
            line += texelFetch(srcTex, ivec2(x0 + i, row), 0);
        }
        sum += line;
    }
    return sum / float(w * h);
}

void main() {
    ivec2 size = ivec2(int(texWidth), int(texHeight));
    int cell = min(int(recSize), MAX_CELL);
    if (cellPass) {
        ivec2 c = ivec2(gl_FragCoord.xy);
        fragColor = cellMean(size, max(cell, 1), c.x * cell, c.y * cell);
        return;
    }
    ivec2 p = clamp(ivec2(floor(vTexcoord * vec2(texWidth, texHeight))), ivec2(0), size - 1);
    if (cell < 2) {
        fragColor = texelFetch(srcTex, p, 0);
        return;
    }
    int top = size.y - 1 - p.y;
    fragColor = texelFetch(cellTex, ivec2(p.x / cell, top / cell), 0);
}
