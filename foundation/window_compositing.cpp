#include "foundation/window_compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

std::optional<bool>& overrideValue() {
    static std::optional<bool> value;
    return value;
}

std::optional<bool>& askedValue() {
    static std::optional<bool> value;
    return value;
}

// The display's own answer, through a short connection of our own so that no
// private Qt interface is needed.
bool askX11() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) {
            xcb_disconnect(connection);
        }
        return false;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    bool owned = false;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
    }
    free(atom);
    xcb_disconnect(connection);
    return owned;
}

}  // namespace

bool windowCompositing() {
    if (overrideValue()) {
        return *overrideValue();
    }
    if (!askedValue()) {
        const QString platform = QGuiApplication::platformName();
        if (platform.isEmpty()) {
            // No display yet: nothing to ask, and nothing to remember.
            return true;
        }
        if (platform == QLatin1String("xcb")) {
            askedValue() = askX11();
        } else {
            // Wayland, Windows and macOS always composite; the offscreen and
            // minimal platforms draw into images where alpha is kept.
            askedValue() = true;
        }
    }
    return *askedValue();
}

void setWindowCompositingOverride(std::optional<bool> composited) {
    overrideValue() = composited;
    if (!composited) {
        askedValue().reset();
    }
}
