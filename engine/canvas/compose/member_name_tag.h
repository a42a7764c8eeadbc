#pragma once

#include <QString>
#include <memory>

class PaintSurface;

// The nick label of one team-room member, drawn at the member's cursor.
struct MemberNameTag {
    MemberNameTag();
    ~MemberNameTag();
    MemberNameTag(const MemberNameTag&) = delete;
    MemberNameTag& operator=(const MemberNameTag&) = delete;

    // Drops the label (GL objects: the canvas context must be current).
    void dropLabel();

    // The nick rendered and uploaded (the surface owns its texture); null
    // when the nick is empty or no image resulted.
    std::unique_ptr<PaintSurface> label;
    float posX = 0.0f;  // canvas pixels
    float posY = 0.0f;
    bool shown = false;
    QString nick;  // what the label was made from
    int userId = 0;
    int key = 0;
};
