#include "ui/panels/team/team_room_link.h"

// A function-local static gives one shared link, created on first use, whose members stay empty
// until they are installed.
TeamRoomLink& TeamRoomLink::instance() {
    static TeamRoomLink link;
    return link;
}
