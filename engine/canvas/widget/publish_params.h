#pragma once

#include <QMap>
#include <QString>

// The request the publish dialog consumes, as the canvas fills it when it
// writes the publish package (fields in the order the dialog reads them).
struct PublishParams {
    QString coverPath;    // the temporary "publish_cover.jpg"
    QString packagePath;  // the temporary "publish_data.zip"
    qint32 packageSize = 0;
    QString sourcePath;   // the exported video, empty for a picture
    int actionCount = 0;  // recorded actions of the saved draft
    int outputWidth = 0;
    int outputHeight = 0;
    int cropWidth = 0;
    int cropHeight = 0;
    // "cutX", "cutY", "cutWidth", "cutHeight"; empty when no crop is needed.
    QMap<QString, int> cropValues;
    bool flag = false;
    int number = -1;
    QString text;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int frameCount = 0;
    QString device;  // "PC <w>x<h>"
    int zero1 = 0;
    int zero2 = 0;
    int zero3 = 0;
    int constant = 2;
    int formatVersion = 28;
};
