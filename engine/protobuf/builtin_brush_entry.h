#pragma once

#include <QString>

// One brush of a built-in package's settings, as the package loader reads it
// from one object of the array "brushesDefaultJson". One member per Brush
// field except mpSend, with the same name and meaning, in the order of the
// field numbers. brushFromInfo turns it into a Brush.
struct BuiltinBrushEntry {
    QString id;
    QString pkgId;
    QString name;
    QString iconPath;
    bool isVisible = false;
    QString texPath;
    QString maskTexPath;
    float width = 0;
    float smallWidth = 0;
    float dynamicWidth = 0;
    float minWidth = 0;
    float maxWidth = 0;
    float alpha = 0;
    float smallAlpha = 0;
    float dynamicAlpha = 0;
    int color = 0;
    float spacing = 0;
    float dynamicSpa = 0;
    bool rotFlowFinger = false;
    float rotation = 0;
    float dynamicRot = 0;
    float roundness = 0;
    float hardness = 0;
    float texScale = 0;
    float brushFlow = 0;
    float smallBrushFlow = 0;
    float dynamicBrushFlow = 0;
    bool useTex = false;
    bool reverseTex = false;
    bool useTexOffset = false;
    bool useShape = false;
    bool reverseShape = false;
    int contrast = 0;
    bool eraser = false;
    int depth = 0;
    bool supportPressure = false;
    int ver = 0;
    bool shapeColor = false;
    bool pixelPen = false;
    bool buildIn = false;
    bool square = false;
    bool rgbToAlpha = false;
    bool speedPress = false;
    float hollowVal = 0;
    QString previewImg;
    bool transmit = false;
    bool pressReverse = false;
    bool pressUsePercent = false;
    float smallWidthPercent = 0;
    float smallBrushFlowPercent = 0;
};
