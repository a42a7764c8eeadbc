#pragma once

class CanvasView;
struct DPoint;

// The geometry of on-canvas handles, shared by the transform editors and the
// symmetry guide. Each handle is a square of side 2 * radius in widget pixels
// centred on the handle's widget position and turned to point away from the
// orientation centre (the scale kinds 0, 1 and 2 a further -45 degrees, as
// their image shows a diagonal arrow). Per handle i it writes 18 floats of
// positions (six vertices, z = 0) to `quads`, `unitTexCoords` (12 floats) to
// `texCoords`, and six copies of i and of the handle's kind to `indexAttr`
// and `kindAttr`. Handles therefore keep their size on screen at any zoom.
void buildHandleQuads(const CanvasView& view, const DPoint* points, const int* kinds, int count,
                      double centreX, double centreY, float radius, const float* unitTexCoords,
                      float* quads, float* texCoords, float* indexAttr, float* kindAttr);

// (0, 0), (0, 1), (1, 0), (1, 0), (0, 1), (1, 1): one handle image over its quad.
extern const float kHandleUnitTexCoords[12];
