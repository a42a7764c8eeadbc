#pragma once

#include <QSet>
#include <QString>
#include <string>

class DrawData;
namespace google {
namespace protobuf {
class Any;
}
}  // namespace google

// The files of a draft's "layers" and "photos" folders that a saved painting
// record refers to. Names come from records, so only those the validators
// accept as one path component are ever returned.

// The ids of the record's layers: those of every member stack when
// mpLayers has any, else those of the layers list. Each names its file in
// "layers".
QSet<QString> layerFileNamesOf(const DrawData& record);

// The picture names of the placement and deformation records of the
// record's allActions (a PaintMsg unwrapped first). Each names its file in
// "photos".
QSet<QString> photoFileNamesOf(const DrawData& record);

// The picture name and type of a DeformationAction or PlacePhotoAction
// (V1 to V3) record, a PaintMsg unwrapped first; false for other records.
// The name is as stored: the caller checks it before it becomes a path.
bool photoOfRecord(const google::protobuf::Any& entry, std::string* name, int* type);
