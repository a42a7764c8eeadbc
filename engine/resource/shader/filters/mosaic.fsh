// Mosaic: the picture is cut into recSize x recSize cells from its top-left
// corner and every cell is filled with the mean of its premultiplied pixels
// (cells at the right and bottom edges average the pixels they hold). A cell
// size below 2 leaves the picture as it is. Texture row 0 is the bottom of
// the picture.
uniform sampler2D srcTex;
uniform float recSize;
uniform float texWidth;
uniform float texHeight;

in vec2 vTexcoord;
out vec4 fragColor;

const int MAX_CELL = 60;

void main() {
    ivec2 size = ivec2(int(texWidth), int(texHeight));
    ivec2 p = clamp(ivec2(floor(vTexcoord * vec2(texWidth, texHeight))), ivec2(0), size - 1);
    int cell = min(int(recSize), MAX_CELL);
    if (cell < 2) {
        fragColor = texelFetch(srcTex, p, 0);
        return;
    }
    int top = size.y - 1 - p.y;
    int x0 = (p.x / cell) * cell;
    int y0 = (top / cell) * cell;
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
    fragColor = sum / float(w * h);
}
