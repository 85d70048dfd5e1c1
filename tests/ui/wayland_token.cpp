// What a launcher and a compositor's window list do, for the Wayland launch
// test under sway:
//   wayland_token window   - shows a window, and once it is shown prints an
//                            activation token of the compositor's, as a
//                            launcher gets one for a click; then stays open
//   wayland_token focused  - reads sway's window tree (swaymsg -t get_tree)
//                            and prints the app_id of the focused window

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <qpa/qplatformnativeinterface.h>

#include <cstdio>
#include <cstring>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

namespace {

// The app_id of the focused window under `node`, or "".
QString focusedIn(const QJsonObject &node)
{
    // The search ends at the focused node. If that node has no app_id the result is empty, and the
    // callers go on as if nothing had been found.
    if (node.value(QStringLiteral("focused")).toBool())
        return node.value(QStringLiteral("app_id")).toString();
    // Sway lists tiled and floating children apart, so a focused floating window would be missed
    // with "nodes" alone.
    for (const QString &key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
        for (const QJsonValue child : node.value(key).toArray())
            if (const QString found = focusedIn(child.toObject()); !found.isEmpty())
                return found;
    return QString();
}

// What the callbacks below fill in. It lives on askToken()'s stack and reaches them as their data
// pointer.
struct Asking {
    // Stays null when the compositor does not offer the protocol.
    xdg_activation_v1 *activation = nullptr;
    QByteArray token;
};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    // Called for every global the compositor announces; the others are passed over. Binding
    // version 1 works with any compositor that has the interface.
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        static_cast<Asking *>(data)->activation =
            static_cast<xdg_activation_v1 *>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}
// Has nothing to do but must be there: libwayland aborts when an event arrives for an empty
// listener entry.
void globalGone(void *, wl_registry *, uint32_t) {}
// libwayland keeps the listener's address, not a copy, so the listener has to outlive the
// registry.
const wl_registry_listener registryListener{global, globalGone};

void tokenDone(void *data, xdg_activation_token_v1 *, const char *token)
{
    // The string is valid during the callback alone; the assignment to the QByteArray copies it.
    static_cast<Asking *>(data)->token = token;
}
const xdg_activation_token_v1_listener tokenListener{tokenDone};

// A token for `window`'s surface, asked on a queue of its own.
QByteArray askToken(QWindow *window)
{
    // Display and surface belong to Qt and are not destroyed here.
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    if (!display || !surface)
        return {};
    // With a separate queue the round trips below dispatch these few objects' events and do not
    // run Qt's own handlers in the middle of a call.
    wl_event_queue *queue = wl_display_create_queue(display);
    // Objects made through the wrapper start on its queue. Setting the queue on the display itself
    // would redirect Qt's events as well.
    auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), queue);
    Asking asking;
    wl_registry *registry = wl_display_get_registry(wrapped);
    wl_registry_add_listener(registry, &registryListener, &asking);
    // When this returns, the globals have been announced, so a null activation means that the
    // interface is missing.
    wl_display_roundtrip_queue(display, queue);
    if (asking.activation) {
        xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(asking.activation);
        xdg_activation_token_v1_add_listener(token, &tokenListener, &asking);
        // The surface has to be named before the commit, which sends the request off.
        xdg_activation_token_v1_set_surface(token, surface);
        xdg_activation_token_v1_commit(token);
        // The answer may need more than one round trip. The limit of 100 ends the wait if none
        // comes, and a negative result means that the connection failed.
        for (int trip = 0; trip < 100 && asking.token.isEmpty(); ++trip)
            if (wl_display_roundtrip_queue(display, queue) < 0)
                break;
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(asking.activation);
    }
    // The registry and the wrapper go before the queue they are attached to.
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return asking.token;
}

// It has to paint something: a Wayland surface appears only once it has content.
class Plain : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
};

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc == 2 ? QByteArray(argv[1]) : QByteArray();
    // Handled before the application object is made, as reading the tree needs no display. Input
    // that is not JSON gives an empty object and so an empty line.
    if (mode == "focused") {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return 1;
        std::printf("%s\n", qPrintable(focusedIn(QJsonDocument::fromJson(in.readAll()).object())));
        return 0;
    }
    if (mode != "window") {
        std::fprintf(stderr, "usage: wayland_token window|focused\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    Plain window;
    window.setTitle(QStringLiteral("другое окно"));
    window.resize(300, 200);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.isExposed())
            return;
        // Stopped first, so that one token is asked for and printed.
        poll.stop();
        const QByteArray token = askToken(&window);
        std::printf("%s\n", token.isEmpty() ? "no token" : token.constData());
        // The program keeps running, and output to a pipe would otherwise stay in the buffer.
        std::fflush(stdout);
    });
    poll.start(20);
    return QGuiApplication::exec();
}
