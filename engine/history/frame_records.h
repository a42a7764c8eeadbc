#pragma once

#include <memory>

#include "engine/protobuf/DrawModel.pb.h"

using VisLayerMap = google::protobuf::Map<std::string, VisLayerInfo>;

// What FrameListModel::addFrame reports: the new frame's id, the source id
// it was placed after (with -1 resolved) and the frame inside the list.
struct AddedFrame {
    int id = 0;
    int srcFrameId = 0;
    GifFrameData* frame = nullptr;
};

// What FrameListModel::takeFrame reports: the id of the frame that stood
// before the removed one (0 when it was first), a copy of the removed frame
// and the frame selected now (null when the list became empty).
struct TakenFrame {
    int prevFrameId = 0;
    std::unique_ptr<GifFrameData> frame;
    GifFrameData* neighbour = nullptr;
};

// One frame removed by a multi-frame delete, as its history record keeps it.
struct TakenFrameRecord {
    const VisLayerMap* visLayersInfo = nullptr;  // the frame's map; may be null
    int srcFrameId = 0;
    int frameId = 0;
    bool bgVisible = false;
};
