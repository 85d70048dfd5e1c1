// A launcher's side of X11 startup notification, for the tests that start the
// real program as a desktop's launcher does:
//   x_launch time          prints the X server's time now (what a launcher
//                          puts in DESKTOP_STARTUP_ID after "_TIME")
//   x_launch listen FILE   writes each startup notification message sent to
//                          the screen ("remove: ID=…") to FILE, a line each,
//                          until it is ended; FILE is made once it listens

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Free {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

int main(int argc, char **argv)
{
    const bool time = argc == 2 && std::strcmp(argv[1], "time") == 0;
    const bool listen = argc == 3 && std::strcmp(argv[1], "listen") == 0;
    if (!time && !listen) {
        std::fprintf(stderr, "usage: x_launch time | x_launch listen FILE\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "x_launch: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    if (time) {
        // The time of a property change on a window of our own.
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t name = atom(connection, "MOZAIKA_TEST_TIME");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, XCB_ATOM_STRING, 8, 1, "x");
        xcb_flush(connection);
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            Reply<xcb_generic_event_t> held(event);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                std::printf("%u\n", reinterpret_cast<xcb_property_notify_event_t *>(event)->time);
                return 0;
            }
        }
        return 1;
    }

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    // The file is made once the server listens for us (the atoms' replies
    // came after the request to listen): a script waits for it.
    FILE *out = std::fopen(argv[2], "a");
    if (!out)
        return 1;
    std::string message;
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        Reply<xcb_generic_event_t> held(event);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            continue;
        const auto *piece = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (piece->type == begin)
            message.clear();
        else if (piece->type != more)
            continue;
        for (const uint8_t byte : piece->data.data8) {
            if (byte == 0) {
                std::fprintf(out, "%s\n", message.c_str());
                std::fflush(out);
                message.clear();
                break;
            }
            message += char(byte);
        }
    }
    return 0;
}
