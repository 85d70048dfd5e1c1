// Measures a running program from outside, as an X client beside it:
//   probe startup <folder> <program> [arguments...]
//       time from starting the program (in <folder>) to its first top-level
//       window being mapped and opaque, and its peak memory (VmHWM) once that
//       window has settled; prints startup_ms and peak_kb.
//   probe play <folder> <game> <rounds>
//       starts the game, plays one game in each mode with synthetic input
//       (XTEST), and times each mode button's click to the puzzle window being
//       opaque, each synthetic right-click on a tile and drop of a tile on a
//       cell to the X server's report that the slot was repainted (DAMAGE);
//       prints the medians and the peak memory after the six games, and leaves
//       with the exit button.
//   probe list <folder> <game> <rounds>
//       times a click on the 2x2 panel's picture list to the open list being
//       drawn, again and again; prints the median.
// The program started is always ended, on every path out of the probe
// (success, failure, timeout, a signal), and every wait has a bound.
// The screen must be 1024 x 768; the places of the controls come from the
// windows' own geometry (ui/geometry.h, core/layout.h).

#include "core/layout.h"
#include "ui/geometry.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// ---- the program under measure, ended whatever happens ------------------------

volatile pid_t child = 0;

void endChild()
{
    const pid_t pid = child;
    if (pid <= 0)
        return;
    child = 0;
    kill(-pid, SIGKILL); // its whole group: a wrapper's children too
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

void onSignal(int signal)
{
    endChild();
    _exit(128 + signal);
}

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "probe: %s\n", what.c_str());
    endChild();
    std::exit(1);
}

pid_t start(const char *folder, char *const argv[])
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Its output is not ours: a program left behind would otherwise hold
        // the pipe of whoever reads the probe.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (chdir(folder) != 0)
            _exit(127);
        execvp(argv[0], argv);
        _exit(127);
    }
    if (pid < 0)
        die("cannot start the program");
    child = pid;
    return pid;
}

// The program's exit status once it ends by itself, or -1 when it does not
// within the bound (it is then ended).
int finish(double timeoutMs)
{
    const Clock::time_point t0 = Clock::now();
    int status = 0;
    while (msSince(t0) < timeoutMs) {
        if (waitpid(child, &status, WNOHANG) == child) {
            child = 0;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        usleep(10000);
    }
    endChild();
    return -1;
}

long peakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- the X server -------------------------------------------------------------

struct Rect {
    int x, y, w, h;
    bool meets(const xcb_rectangle_t &r) const
    {
        return r.x < x + w && x < r.x + r.width && r.y < y + h && y < r.y + r.height;
    }
};

class Display {
public:
    Display()
    {
        conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn))
            die("cannot connect to the X server");
        root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
        opacity = atom("_NET_WM_WINDOW_OPACITY");
        wmPid = atom("_NET_WM_PID");
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(conn, &xcb_damage_id);
        if (!damage || !damage->present)
            die("the X server has no DAMAGE extension");
        damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(conn, xcb_damage_query_version(conn, 1, 1), nullptr));
        xcb_flush(conn);
    }
    ~Display() { xcb_disconnect(conn); }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }

    uint32_t cardinal(xcb_window_t w, xcb_atom_t property, uint32_t absent)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const uint32_t value =
            r && xcb_get_property_value_length(r) >= 4 ? *static_cast<uint32_t *>(xcb_get_property_value(r)) : absent;
        free(r);
        return value;
    }

    // Opaque when the opacity property is absent or full.
    bool opaque(xcb_window_t w) { return cardinal(w, opacity, 0xffffffffu) == 0xffffffffu; }

    bool viewable(xcb_window_t w)
    {
        xcb_get_window_attributes_reply_t *r = xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, w), nullptr);
        const bool yes = r && r->map_state == XCB_MAP_STATE_VIEWABLE && !r->override_redirect;
        free(r);
        return yes;
    }

    void watch(xcb_window_t w)
    {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, w, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn);
    }

    // Handles one event: learns new top-level windows. Returns the window the
    // event concerns, or XCB_NONE.
    xcb_window_t take(xcb_generic_event_t *e)
    {
        const uint8_t type = e->response_type & 0x7f;
        xcb_window_t concerned = XCB_NONE;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *c = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (c->parent == root && !c->override_redirect) {
                known.insert(c->window);
                watch(c->window);
                concerned = c->window;
            }
        } else if (type == XCB_MAP_NOTIFY) {
            concerned = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
        } else if (type == XCB_PROPERTY_NOTIFY) {
            concerned = reinterpret_cast<xcb_property_notify_event_t *>(e)->window;
        }
        return concerned;
    }

    // Waits for a top-level window of the program, other than `except`, to be
    // mapped and opaque.
    xcb_window_t waitOpaqueWindow(Clock::time_point t0, double timeoutMs, xcb_window_t except = XCB_NONE)
    {
        for (xcb_window_t w : known)
            if (w != except && viewable(w) && opaque(w))
                return w;
        while (msSince(t0) < timeoutMs) {
            xcb_generic_event_t *e = xcb_poll_for_event(conn);
            if (!e) {
                usleep(200);
                continue;
            }
            const xcb_window_t candidate = take(e);
            free(e);
            if (candidate != XCB_NONE && candidate != except && known.count(candidate) && viewable(candidate) &&
                opaque(candidate))
                return candidate;
        }
        return XCB_NONE;
    }

    // What the top-level windows other than `except` look like, for a probe
    // that gives up: "0x400006 mapped, opacity 0x00000000; ...".
    std::string describeWindows(xcb_window_t except = XCB_NONE)
    {
        std::string said;
        for (xcb_window_t w : known) {
            if (w == except)
                continue;
            char line[96];
            std::snprintf(line, sizeof line, "%s0x%x %s, opacity 0x%08x", said.empty() ? "" : "; ", w,
                          viewable(w) ? "mapped" : "not mapped", cardinal(w, opacity, 0xffffffffu));
            said += line;
        }
        return said.empty() ? std::string("no top-level window was made") : said;
    }

    pid_t ownerOf(xcb_window_t w, pid_t fallback)
    {
        const uint32_t pid = cardinal(w, wmPid, 0);
        return pid ? pid_t(pid) : fallback;
    }

    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(conn, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
                            int16_t(x), int16_t(y), 0);
        xcb_flush(conn);
    }
    void move(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    void move(QPoint at) { move(at.x(), at.y()); }
    void click(QPoint at) { click(at.x(), at.y()); }
    void press(int button) { fake(XCB_BUTTON_PRESS, uint8_t(button)); }
    void release(int button) { fake(XCB_BUTTON_RELEASE, uint8_t(button)); }
    void click(int x, int y, int button = 1)
    {
        move(x, y);
        press(button);
        release(button);
    }
    void key(uint8_t keycode)
    {
        fake(XCB_KEY_PRESS, keycode);
        fake(XCB_KEY_RELEASE, keycode);
    }

    void startDamage()
    {
        damage = xcb_generate_id(conn);
        xcb_damage_create(conn, damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(conn);
    }
    void sync() { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
    // Drops pending events (learning new windows on the way).
    void drain()
    {
        sync();
        while (xcb_generic_event_t *e = xcb_poll_for_event(conn)) {
            take(e);
            free(e);
        }
    }
    bool waitDamage(const Rect &area, Clock::time_point t0, double timeoutMs)
    {
        while (msSince(t0) < timeoutMs) {
            xcb_generic_event_t *e = xcb_poll_for_event(conn);
            if (!e) {
                usleep(50);
                continue;
            }
            bool hit = false;
            if ((e->response_type & 0x7f) == damageEvent)
                hit = area.meets(reinterpret_cast<xcb_damage_notify_event_t *>(e)->area);
            else
                take(e);
            free(e);
            if (hit)
                return true;
        }
        return false;
    }
    // Lets the program settle: waits until no event arrives for `quietMs`
    // (at most five seconds in all).
    void settle(double quietMs = 150)
    {
        const Clock::time_point t0 = Clock::now();
        Clock::time_point last = t0;
        while (msSince(last) < quietMs && msSince(t0) < 5000) {
            xcb_generic_event_t *e = xcb_poll_for_event(conn);
            if (!e) {
                usleep(1000);
                continue;
            }
            take(e);
            free(e);
            last = Clock::now();
        }
    }

    xcb_connection_t *conn;
    xcb_window_t root;
    xcb_atom_t opacity, wmPid;
    uint8_t damageEvent;
    xcb_damage_damage_t damage = 0;
    std::set<xcb_window_t> known;
};

// Screen places, from where the windows put their controls.
namespace geometry = mozaika::ui::geometry;
const QPoint kPanelAt = geometry::panelOrigin(QSize(1024, 768));
QPoint onScreen(const QRect &onPanel) { return kPanelAt + onPanel.center(); }
Rect onScreenRect(const QRect &onPanel)
{
    return {kPanelAt.x() + onPanel.x(), kPanelAt.y() + onPanel.y(), onPanel.width(), onPanel.height()};
}
constexpr uint8_t kKeyDown = 116, kKeyReturn = 36, kKeyEscape = 9, kKeyLeft = 113, kKeyRight = 114; // evdev keycodes under Xvfb
constexpr double kAppearMs = 20000;

// Starts the game and waits for its menu.
xcb_window_t startGame(Display &x, const char *folder, const char *game)
{
    char *argv[] = {const_cast<char *>(game), nullptr};
    const Clock::time_point t0 = Clock::now();
    start(folder, argv);
    const xcb_window_t menu = x.waitOpaqueWindow(t0, kAppearMs);
    if (menu == XCB_NONE)
        die("the game's menu did not appear: waited for a mapped, opaque top-level window; saw " + x.describeWindows());
    x.startDamage();
    x.settle();
    return menu;
}

void leaveGame(Display &x)
{
    x.click(onScreen(geometry::kExitButton)); // "Выход"
    if (finish(10000) != 0)
        die("the game did not end from its exit button");
}

int play(const char *folder, const char *game, int rounds)
{
    Display x;
    const xcb_window_t menu = startGame(x, folder, game);
    std::vector<double> modes, turns, drops, cursorMoves, keySwaps;
    for (int mode = 0; mode < 6; ++mode) {
        const mozaika::ModeSettings &settings = mozaika::modeTable()[size_t(mode)].settings;
        const int t = settings.TileSize;
        x.drain();
        const Clock::time_point t0 = Clock::now();
        x.click(onScreen(QRect(geometry::kModeButtons[size_t(mode)], geometry::kModeButton))); // the mode button
        if (x.waitOpaqueWindow(t0, kAppearMs, menu) == XCB_NONE)
            die("the puzzle window did not appear: waited for a mapped, opaque window beside the menu; saw " +
                x.describeWindows(menu));
        modes.push_back(msSince(t0));
        x.settle(300);
        x.click(onScreen(geometry::kPictureList)); // open the list
        x.settle(300);
        x.key(kKeyDown);
        x.key(kKeyReturn); // deal the first picture
        x.settle(300);
        // The top-left slot of the source grid, the second of the target grid.
        Rect tile{}, cell{};
        for (const mozaika::SlotPlace &place : mozaika::slotPlaces(mozaika::modeTable()[size_t(mode)])) {
            if (place.row == 0 && place.col == 0 && place.grid == mozaika::Grid::Source)
                tile = onScreenRect(place.rect);
            if (place.row == 0 && place.col == 1 && place.grid == mozaika::Grid::Target)
                cell = onScreenRect(place.rect);
        }
        for (int i = 0; i < rounds; ++i) {
            if (mode >= 3) {
                x.move(tile.x + t / 2, tile.y + t / 2);
                x.drain();
                const Clock::time_point t1 = Clock::now();
                x.press(3);
                if (x.waitDamage(tile, t1, 2000))
                    turns.push_back(msSince(t1));
                x.release(3);
                x.settle(30);
            }
            // Drag the tile onto the cell and back, timing the drops.
            for (int back = 0; back < 2; ++back) {
                const Rect &from = back ? cell : tile, &to = back ? tile : cell;
                x.move(from.x + t / 2, from.y + t / 2);
                x.press(1);
                x.move(from.x + t / 2 + 5, from.y + t / 2 + 5);
                x.move(to.x + t / 2, to.y + t / 2);
                x.settle(30);
                const Clock::time_point t1 = Clock::now();
                x.release(1);
                if (x.waitDamage(to, t1, 2000))
                    drops.push_back(msSince(t1));
                x.settle(30);
            }
        }
        // From the keyboard: an arrow to the repainted cursor, and a swap
        // (Enter on the tile, Left to the left grid's last column of the
        // row, Enter) to the repainted cell; and the same back.
        const int edge = settings.GridLast + 1;
        Rect across{};
        for (const mozaika::SlotPlace &place : mozaika::slotPlaces(mozaika::modeTable()[size_t(mode)]))
            if (place.row == 0 && place.col == edge - 1 && place.grid == mozaika::Grid::Target)
                across = onScreenRect(place.rect);
        x.key(kKeyRight); // the cursor shows on the right grid's top-left tile
        x.settle(100);
        for (int i = 0; i < rounds; ++i) {
            for (int back = 0; back < 2; ++back) {
                const Rect &to = back ? tile : across;
                x.drain();
                Clock::time_point t1 = Clock::now();
                x.key(back ? kKeyRight : kKeyLeft);
                if (x.waitDamage(to, t1, 2000))
                    cursorMoves.push_back(msSince(t1));
                x.settle(30);
            }
            x.key(kKeyReturn); // picked up on the tile
            x.key(kKeyLeft);
            x.settle(30);
            x.drain();
            const Clock::time_point t1 = Clock::now();
            x.key(kKeyReturn); // put down: a swap
            if (x.waitDamage(across, t1, 2000))
                keySwaps.push_back(msSince(t1));
            x.settle(30);
            x.key(kKeyReturn);
            x.key(kKeyRight);
            x.key(kKeyReturn); // and back
            x.settle(30);
        }
        x.click(onScreen(geometry::kBackPicture)); // back picture
        x.settle(300);
    }
    const long peak = peakKb(child);
    // The process's map as it stands after the games, where the memory
    // breakdown needs it (MOZAIKA_PROBE_SMAPS names a file).
    if (const char *copy = std::getenv("MOZAIKA_PROBE_SMAPS")) {
        std::ifstream map("/proc/" + std::to_string(child) + "/smaps");
        std::ofstream(copy) << map.rdbuf();
    }
    leaveGame(x);
    if (drops.empty() || turns.empty())
        die("no repaint was seen after a drop or a turn");
    std::printf("mode_to_opaque_ms %.3f (%zu samples)\n", median(modes), modes.size());
    std::printf("turn_to_repaint_ms %.3f (%zu samples)\n", median(turns), turns.size());
    std::printf("drop_to_repaint_ms %.3f (%zu samples)\n", median(drops), drops.size());
    std::printf("key_to_cursor_ms %.3f (%zu samples)\n", median(cursorMoves), cursorMoves.size());
    std::printf("key_swap_to_repaint_ms %.3f (%zu samples)\n", median(keySwaps), keySwaps.size());
    std::printf("peak_kb %ld\n", peak);
    return 0;
}

int list(const char *folder, const char *game, int rounds)
{
    Display x;
    const xcb_window_t menu = startGame(x, folder, game);
    x.drain();
    const Clock::time_point t0 = Clock::now();
    x.click(onScreen(QRect(geometry::kModeButtons[0], geometry::kModeButton))); // 2x2
    if (x.waitOpaqueWindow(t0, kAppearMs, menu) == XCB_NONE)
        die("the puzzle window did not appear: waited for a mapped, opaque window beside the menu; saw " +
            x.describeWindows(menu));
    x.settle(500);
    // The open list drops below the box.
    const QRect box = geometry::kPictureList;
    const Rect open = onScreenRect(
        QRect(box.left(), box.bottom() + 1, box.width(), geometry::kEntriesShown * geometry::kEntryHeight));
    std::vector<double> shown;
    for (int i = 0; i < rounds; ++i) {
        x.move(onScreen(geometry::kPictureList));
        x.drain();
        const Clock::time_point t1 = Clock::now();
        x.press(1);
        if (x.waitDamage(open, t1, 10000))
            shown.push_back(msSince(t1));
        x.release(1);
        x.settle(100);
        x.key(kKeyEscape); // closed again, nothing dealt
        x.settle(200);
    }
    x.click(onScreen(geometry::kBackPicture)); // back picture
    x.settle(300);
    leaveGame(x);
    if (shown.empty())
        die("the open list was never drawn");
    std::printf("list_to_shown_ms %.3f (%zu samples)\n", median(shown), shown.size());
    return 0;
}

int startup(const char *folder, char *const argv[])
{
    Display x;
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = start(folder, argv);
    const xcb_window_t w = x.waitOpaqueWindow(t0, kAppearMs);
    if (w == XCB_NONE)
        die(std::string("no opaque window of ") + argv[0] +
            " appeared: waited for a mapped, opaque top-level window; saw " + x.describeWindows());
    const double ms = msSince(t0);
    x.startDamage();
    x.settle(300);
    const long peak = peakKb(x.ownerOf(w, pid));
    endChild();
    std::printf("startup_ms %.3f\n", ms);
    std::printf("peak_kb %ld\n", peak);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        signal(s, onSignal);
    if (argc >= 4 && !std::strcmp(argv[1], "startup"))
        return startup(argv[2], argv + 3);
    if (argc >= 5 && !std::strcmp(argv[1], "play"))
        return play(argv[2], argv[3], std::atoi(argv[4]));
    if (argc >= 5 && !std::strcmp(argv[1], "list"))
        return list(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: probe startup <folder> <program> [arguments...] | "
                         "probe play|list <folder> <game> <rounds>\n");
    return 2;
}
