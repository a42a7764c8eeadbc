/*
 * One function-local static source, made on first call and shared by every caller.
 */
#include "engine/canvas/compose/navigator_source.h"

NavigatorSource& navigatorSource() {
    static NavigatorSource source;
    return source;
}
