#pragma once

#include <QImage>
#include <QString>

class DraftData;

// What the engine facade hands a new canvas: which kind of canvas it is and
// what it starts from.
struct ImageDraftParams {
    // 1 new canvas (blank or from a picture), 2 existing draft, 3 existing
    // draft in a view of its own (the replay canvas).
    int canvasKind = 1;
    int width = 0;
    int height = 0;
    int ppi = 0;
    QString draftPath;
    QString name;
    DraftData* draft = nullptr;  // kinds 2 and 3; not owned until loading adopts it
    bool inTeamRoom = false;
    bool loadFlag = false;  // read by draft loading
    QString id;
    int value = 0;
    QImage* picture = nullptr;  // kind 1 from a picture
};
