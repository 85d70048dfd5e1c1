// Measures the running game from outside, as an X client beside it:
//   probe startup <folder> <program>
//       time from starting the program (in <folder>) to its first window being
//       mapped and opaque; prints milliseconds.
//   probe play <folder> <program> <rounds>
//       starts the program, plays one game in each mode with synthetic input
//       (XTEST), and times from each synthetic right-click on a tile, and each
//       drop of a tile on a cell, to the X server's report that the slot was
//       repainted (DAMAGE); then prints the medians and the program's peak
//       memory (VmHWM) and leaves with the exit button.
//   probe memory <folder> <program>
//       peak memory of a program once its first window is opaque.
// The screen must be 1024 x 768 (the panels sit at 112, 84).

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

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

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "probe: %s\n", what);
    std::exit(1);
}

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

    // Opaque when the opacity property is absent or full.
    bool opaque(xcb_window_t w)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, opacity, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool full = !r || xcb_get_property_value_length(r) < 4 || *static_cast<uint32_t *>(xcb_get_property_value(r)) == 0xffffffffu;
        free(r);
        return full;
    }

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

    // Waits for the first top-level window that is mapped and opaque.
    xcb_window_t waitOpaqueWindow(double timeoutMs, Clock::time_point t0)
    {
        std::set<xcb_window_t> known;
        while (msSince(t0) < timeoutMs) {
            xcb_generic_event_t *e = xcb_poll_for_event(conn);
            if (!e) {
                usleep(200);
                continue;
            }
            const uint8_t type = e->response_type & 0x7f;
            xcb_window_t candidate = XCB_NONE;
            if (type == XCB_CREATE_NOTIFY) {
                const auto *c = reinterpret_cast<xcb_create_notify_event_t *>(e);
                if (c->parent == root && !c->override_redirect) {
                    known.insert(c->window);
                    watch(c->window);
                    candidate = c->window;
                }
            } else if (type == XCB_MAP_NOTIFY) {
                candidate = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
            } else if (type == XCB_PROPERTY_NOTIFY) {
                candidate = reinterpret_cast<xcb_property_notify_event_t *>(e)->window;
            }
            free(e);
            if (candidate != XCB_NONE && known.count(candidate) && viewable(candidate) && opaque(candidate))
                return candidate;
        }
        die("no opaque window appeared");
    }

    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(conn, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
                            int16_t(x), int16_t(y), 0);
        xcb_flush(conn);
    }
    void move(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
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

    // Drops pending events, then waits for damage to `area` of the screen.
    void startDamage()
    {
        damage = xcb_generate_id(conn);
        xcb_damage_create(conn, damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(conn);
    }
    void drain()
    {
        xcb_aux_sync();
        while (xcb_generic_event_t *e = xcb_poll_for_event(conn))
            free(e);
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
            if ((e->response_type & 0x7f) == damageEvent) {
                const auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(e);
                hit = area.meets(d->area);
            }
            free(e);
            if (hit)
                return true;
        }
        return false;
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
    // Lets the program settle: waits until no damage arrives for `quietMs`.
    void settle(double quietMs = 150)
    {
        Clock::time_point last = Clock::now();
        while (msSince(last) < quietMs) {
            xcb_generic_event_t *e = xcb_poll_for_event(conn);
            if (!e) {
                usleep(1000);
                continue;
            }
            free(e);
            last = Clock::now();
        }
    }

    xcb_connection_t *conn;
    xcb_window_t root;
    xcb_atom_t opacity;
    uint8_t damageEvent;
    xcb_damage_damage_t damage = 0;
};

pid_t start(const char *folder, const char *program)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder) != 0)
            _exit(127);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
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

int finish(pid_t pid, double timeoutMs)
{
    const Clock::time_point t0 = Clock::now();
    int status = 0;
    while (msSince(t0) < timeoutMs) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Screen places, the panel being at (112, 84).
constexpr int PX = 112, PY = 84;
const int kButtonY[] = {66, 130, 194, 298, 362, 426}; // menu buttons, x 353, 78 x 50
constexpr uint8_t kKeyDown = 116, kKeyReturn = 36;   // evdev keycodes under Xvfb

int play(const char *folder, const char *program, int rounds)
{
    Display x;
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = start(folder, program);
    x.waitOpaqueWindow(20000, t0);
    x.startDamage();
    x.settle();
    std::vector<double> turns, drops;
    const int tiles[] = {174, 116, 87};
    for (int mode = 0; mode < 6; ++mode) {
        const int t = tiles[mode % 3];
        x.click(PX + 353 + 39, PY + kButtonY[mode] + 25); // the mode button
        x.settle(300);
        x.click(PX + 274 + 200, PY + 64 + 12); // open the list
        x.settle(300);
        x.key(kKeyDown);
        x.key(kKeyReturn); // deal the first picture
        x.settle(300);
        const Rect tile{PX + 418, PY + 97, t, t};      // top-left slot of the source grid
        const Rect cell{PX + 34 + t, PY + 97, t, t};   // second slot of the target grid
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
        x.click(PX + 536 + 70, PY + 488 + 19); // back picture
        x.settle(300);
    }
    const long peak = peakKb(pid);
    x.click(PX + 360 + 37, PY + 504 + 12); // "Выход"
    const int status = finish(pid, 10000);
    std::printf("turn_to_repaint_ms %.3f (%zu samples)\n", median(turns), turns.size());
    std::printf("drop_to_repaint_ms %.3f (%zu samples)\n", median(drops), drops.size());
    std::printf("peak_kb %ld\n", peak);
    std::printf("exit_status %d\n", status);
    return status == 0 && !drops.empty() && !turns.empty() ? 0 : 1;
}

int startup(const char *folder, const char *program, bool memoryOnly)
{
    Display x;
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = start(folder, program);
    x.waitOpaqueWindow(20000, t0);
    const double ms = msSince(t0);
    x.startDamage();
    x.settle(300);
    const long peak = peakKb(pid);
    kill(pid, SIGTERM);
    finish(pid, 5000);
    if (memoryOnly)
        std::printf("peak_kb %ld\n", peak);
    else
        std::printf("startup_ms %.3f\n", ms);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && !std::strcmp(argv[1], "startup"))
        return startup(argv[2], argv[3], false);
    if (argc >= 4 && !std::strcmp(argv[1], "memory"))
        return startup(argv[2], argv[3], true);
    if (argc >= 5 && !std::strcmp(argv[1], "play"))
        return play(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: probe startup|memory <folder> <program> | probe play <folder> <program> <rounds>\n");
    return 2;
}
