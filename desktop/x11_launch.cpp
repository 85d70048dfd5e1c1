// A later start's launch on X11: the launcher's startup notification is
// finished (its busy cursor stops), and the window is activated with the
// time of the player's click that started it, which the window manager's
// focus-stealing prevention takes as the player's own wish.

#include "desktop/x11_launch.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#ifdef MOZAIKA_X11
#include <xcb/xcb.h>
#endif

namespace mozaika::desktop {

std::optional<quint32> launchTime(const QByteArray &startupId)
{
    // "…_TIME<X server time of the click>", as launchers make the id.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return std::nullopt;
    bool number = false;
    const QByteArray digits = startupId.mid(at + 5);
    const quint32 time = digits.toUInt(&number);
    if (!number || time == 0 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return time;
}

QByteArray startupRemoveMessage(const QByteArray &startupId)
{
    // A value with a space, quote or backslash is quoted, those escaped.
    QByteArray value = startupId;
    if (value.contains(' ') || value.contains('"') || value.contains('\\')) {
        value.replace('\\', "\\\\").replace('"', "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}

#ifdef MOZAIKA_X11

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return root;
}

// Whether the window manager says it takes the request `wanted`.
bool windowManagerTakes(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t wanted)
{
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool takes = false;
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        takes = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    std::free(reply);
    return takes;
}

void sendToRoot(xcb_connection_t *connection, xcb_window_t root, const xcb_client_message_event_t &message,
                uint32_t mask)
{
    xcb_send_event(connection, 0, root, mask, reinterpret_cast<const char *>(&message));
}

} // namespace

bool activateForLaunchOnX11(QWidget *window, const QByteArray &startupId)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || startupId.isEmpty())
        return false;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    if (root == XCB_WINDOW_NONE)
        return false;

    bool activated = false;
    if (const auto time = launchTime(startupId)) {
        // Asked as the application, with the time of the click.
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = id;
        activate.type = atom(connection, "_NET_ACTIVE_WINDOW");
        activate.data.data32[0] = 1;
        activate.data.data32[1] = *time;
        if (windowManagerTakes(connection, root, activate.type)) {
            sendToRoot(connection, root, activate,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
            activated = true;
        }
    }

    // "remove: ID=…" in pieces of 20 bytes, the last ending in a zero byte.
    const QByteArray text = startupRemoveMessage(startupId) + '\0';
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (begin != XCB_ATOM_NONE && more != XCB_ATOM_NONE) {
        for (qsizetype at = 0; at < text.size(); at += 20) {
            xcb_client_message_event_t piece{};
            piece.response_type = XCB_CLIENT_MESSAGE;
            piece.format = 8;
            piece.window = id;
            piece.type = at == 0 ? begin : more;
            const QByteArray part = text.mid(at, 20);
            std::copy(part.begin(), part.end(), piece.data.data8);
            sendToRoot(connection, root, piece, XCB_EVENT_MASK_PROPERTY_CHANGE);
        }
    }
    xcb_flush(connection);
    return activated;
}

#else

bool activateForLaunchOnX11(QWidget *, const QByteArray &) { return false; }

#endif

} // namespace mozaika::desktop
