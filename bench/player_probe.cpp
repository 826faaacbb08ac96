// What a player meets of a program on a real X server, timed from outside the program: it is
// started as a new process, clicked and typed at through XTest, and what it draws is read
// back from the server through the DAMAGE extension. Nothing in the program tells the probe
// anything.
//
//   player_probe start  -- PROGRAM [ARG...]
//   player_probe first  --at X,Y --view X,Y,W,H -- PROGRAM [ARG...]
//   player_probe follow --at X,Y --view X,Y,W,H --focus X,Y --append FILE [--appends N]
//                       -- PROGRAM [ARG...]
//
// start:  exec to the program's first top-level window mapped.
// first:  the window mapped and settled, a click at X,Y (window coordinates): the time from
//         the button press to the view (the rectangle --view) painted and the process idle.
// follow: as first, then a click at --focus and Ctrl+End, so the view shows its end; then N
//         times a line appended to FILE by this process (open, one write(2), close): the time
//         from the write returning to the view's pixels changed on the server.
//
// Output, one record a line: `mapped S`, `first S USER SYS`, `follow S` (seconds; USER and
// SYS the program's processor time in user space and in the kernel over the first click).
// The program is killed at the end. PLAYER_PROBE_DEBUG=1 in the environment prints every
// drawing the server reports and every reading of the view on stderr.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The program started, ended with the probe whichever way the probe ends.
pid_t started = 0;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "player_probe: %s\n", message.c_str());
    if (started > 0) {
        kill(started, SIGKILL);
        waitpid(started, nullptr, 0);
    }
    std::exit(1);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool intersects(const Rect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

std::vector<int> numbers(const char* text, std::size_t count, const char* what) {
    std::vector<int> v;
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        v.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        if (end == p || (*end != ',' && *end != '\0')) {
            fail(std::string("bad ") + what + ": " + text);
        }
        p = *end ? end + 1 : end;
    }
    if (v.size() != count) {
        fail(std::string("bad ") + what + ": " + text);
    }
    return v;
}

// The time the process's threads have run, in seconds, read from the scheduler's own count of
// each thread (nanoseconds, where /proc/PID/stat counts in ticks of 10 ms).
double runTime(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (!tasks) {
        return 0;
    }
    double total = 0;
    while (const dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const std::string path = dir + "/" + e->d_name + "/schedstat";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char buf[128] = {};
        const ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n > 0) {
            total += std::strtod(buf, nullptr) / 1e9;
        }
    }
    closedir(tasks);
    return total;
}

// User and system time of the whole process (threads that ended included), in seconds.
std::pair<double, double> userAndSystem(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        return {0, 0};
    }
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    const char* p = std::strrchr(buf, ')');
    if (!p) {
        return {0, 0};
    }
    std::vector<double> fields;
    char* cursor = const_cast<char*>(p + 2);
    for (int i = 3; i <= 15 && *cursor; ++i) {
        char* end = nullptr;
        const double v = std::strtod(cursor, &end);
        fields.push_back(v);
        cursor = end && *end ? end + 1 : end;
    }
    if (fields.size() < 13) {
        return {0, 0};
    }
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {fields[11] / tick, fields[12] / tick};
}

class Probe {
public:
    Probe() : display_(XOpenDisplay(nullptr)) {
        if (!display_) {
            fail("cannot open the X display");
        }
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        int major = 0, minor = 0, base = 0, error = 0;
        if (!XTestQueryExtension(display_, &base, &error, &major, &minor)) {
            fail("the X server has no XTEST extension");
        }
        if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
            fail("the X server has no DAMAGE extension");
        }
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        debug_ = std::getenv("PLAYER_PROBE_DEBUG") != nullptr;
    }
    ~Probe() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        XCloseDisplay(display_);
    }

    // Starts the program; returns the moment just before it was executed.
    double start(char** argv) {
        XSync(display_, False);
        const double t0 = now();
        pid_ = fork();
        if (pid_ < 0) {
            fail("fork failed");
        }
        started = pid_;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execvp(argv[0], argv);
            std::fprintf(stderr, "player_probe: cannot run %s: %s\n", argv[0],
                         std::strerror(errno));
            _exit(127);
        }
        return t0;
    }

    // Waits for a top-level window of the program to be mapped; the moment it was. Without a
    // window manager the root window hears of it; a window manager first moves the window
    // into a frame of its own, and the window is watched from then on.
    double waitMapped(double timeout) {
        const double deadline = now() + timeout;
        while (window_ == 0) {
            if (!waitEvent(deadline)) {
                fail("the program mapped no window in time");
            }
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect && ownedByProgram(e.xmap.window)) {
                window_ = e.xmap.window;
                mappedAt_ = now();
            } else if (e.type == ReparentNotify &&
                       e.xreparent.parent != DefaultRootWindow(display_) &&
                       ownedByProgram(e.xreparent.window)) {
                XSelectInput(display_, e.xreparent.window, StructureNotifyMask);
                XWindowAttributes a{};
                if (XGetWindowAttributes(display_, e.xreparent.window, &a) &&
                    a.map_state == IsViewable) {
                    window_ = e.xreparent.window;
                    mappedAt_ = now();
                }
            }
        }
        damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
        XSync(display_, False);
        return mappedAt_;
    }

    void setView(Rect view) {
        view_ = view;
        shown_ = viewPixels();
    }

    // What happened between two quiet spells.
    struct Activity {
        double firstDrawn = 0;  // the first change of the view's pixels, or 0
        double lastDrawn = 0;   // the last, or 0
        double lastBusy = 0;    // the end of the last moment the process was busy, or 0
    };

    // Watches until the view's pixels have not changed and the process has had no work for
    // `quiet` seconds (counted from `since` when given). A blinking caret or status text
    // draws now and then: the view counts as changed when more pixels differ than a caret
    // covers, and only stretches in which the process ran for at least a third of the time
    // count as work. A change is timed when the server reports the drawing, before the
    // pixels are read back. With awaitChange, the quiet spell counts only after a change.
    Activity settle(double quiet, double timeout, double since = 0, bool awaitChange = false) {
        constexpr double kSample = 0.004;
        Activity a;
        const double deadline = now() + timeout;
        double sampleStart = now();
        double ranBefore = runTime(pid_);
        double lastEvent = since > 0 ? since : sampleStart;
        for (;;) {
            const double t = now();
            if (t > deadline) {
                fail("the program did not settle in time");
            }
            if (t - lastEvent >= quiet && (!awaitChange || a.firstDrawn > 0)) {
                return a;
            }
            waitEvent(std::min(sampleStart + kSample, deadline));
            double drawnAt = 0;
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type != damageEvent_ + XDamageNotify) {
                    continue;
                }
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                const Rect area{d.area.x, d.area.y, d.area.width, d.area.height};
                if (debug_) {
                    std::fprintf(stderr, "damage %.6f %d,%d %dx%d\n", now(), area.x, area.y, area.w,
                                 area.h);
                }
                if (drawnAt == 0 && area.intersects(view_)) {
                    drawnAt = now();
                }
            }
            if (drawnAt > 0) {
                std::vector<std::uint32_t> pixels = viewPixels();
                if (debug_) {
                    std::fprintf(stderr, "read %.6f, %ld pixels differ\n", drawnAt,
                                 differing(pixels, shown_));
                }
                if (differing(pixels, shown_) > kCaretPixels) {
                    if (a.firstDrawn == 0) {
                        a.firstDrawn = drawnAt;
                    }
                    a.lastDrawn = drawnAt;
                    lastEvent = drawnAt;
                }
                shown_ = std::move(pixels);
            }
            const double t2 = now();
            if (t2 - sampleStart >= kSample) {
                const double ran = runTime(pid_);
                if (ran - ranBefore >= (t2 - sampleStart) / 3) {
                    a.lastBusy = t2;
                    lastEvent = t2;
                }
                ranBefore = ran;
                sampleStart = t2;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                started = 0;
                fail("the program ended");
            }
        }
    }

    std::pair<int, int> toRoot(int x, int y) {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rx, &ry,
                              &child);
        return {rx, ry};
    }

    void movePointer(int x, int y) {
        const auto [rx, ry] = toRoot(x, y);
        XTestFakeMotionEvent(display_, -1, rx, ry, CurrentTime);
        XSync(display_, False);
    }

    // Presses and releases the left button where the pointer is; the moment of the press.
    double click() {
        const double t = now();
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
        return t;
    }

    void keyWithControl(KeySym key) {
        const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, control, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XTestFakeKeyEvent(display_, control, False, CurrentTime);
        XSync(display_, False);
    }

    pid_t pid() const { return pid_; }

private:
    // More than a text caret's pixels (a line high, a few wide, drawn or wiped).
    static constexpr long kCaretPixels = 200;

    std::vector<std::uint32_t> viewPixels() {
        std::vector<std::uint32_t> pixels;
        XImage* image =
            XGetImage(display_, window_, view_.x, view_.y, static_cast<unsigned>(view_.w),
                      static_cast<unsigned>(view_.h), AllPlanes, ZPixmap);
        if (!image) {
            fail("cannot read the view's pixels");
        }
        pixels.reserve(static_cast<std::size_t>(view_.w) * static_cast<std::size_t>(view_.h));
        for (int y = 0; y < view_.h; ++y) {
            for (int x = 0; x < view_.w; ++x) {
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    static long differing(const std::vector<std::uint32_t>& a,
                          const std::vector<std::uint32_t>& b) {
        if (a.size() != b.size()) {
            return static_cast<long>(std::max(a.size(), b.size()));
        }
        long n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            n += a[i] != b[i];
        }
        return n;
    }

    bool waitEvent(double deadline) {
        if (XPending(display_)) {
            return true;
        }
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        const double left = deadline - now();
        if (left <= 0) {
            return false;
        }
        poll(&p, 1, static_cast<int>(left * 1000) + 1);
        return XPending(display_) > 0;
    }

    bool ownedByProgram(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool owned = false;
        if (XGetWindowProperty(display_, w, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data && count == 1 && format == 32) {
            owned = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid_;
        }
        if (data) {
            XFree(data);
        }
        return owned;
    }

    Display* display_;
    int damageEvent_ = 0;
    Atom pidAtom_ = 0;
    pid_t pid_ = 0;
    Window window_ = 0;
    Damage damage_ = 0;
    double mappedAt_ = 0;
    Rect view_;
    std::vector<std::uint32_t> shown_;  // the view's pixels as last read
    bool debug_ = false;
};

struct Options {
    std::string command;
    std::optional<std::vector<int>> at, view, focus;
    std::string append;
    int appends = 20;
    char** program = nullptr;
};

Options parse(int argc, char** argv) {
    if (argc < 2) {
        fail("usage: player_probe start|first|follow [OPTIONS] -- PROGRAM [ARG...]");
    }
    Options o;
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                fail("no value for " + a);
            }
            return argv[++i];
        };
        if (a == "--") {
            o.program = argv + i + 1;
            break;
        } else if (a == "--at") {
            o.at = numbers(value(), 2, "--at");
        } else if (a == "--view") {
            o.view = numbers(value(), 4, "--view");
        } else if (a == "--focus") {
            o.focus = numbers(value(), 2, "--focus");
        } else if (a == "--append") {
            o.append = value();
        } else if (a == "--appends") {
            o.appends = std::max(1, std::atoi(value()));
        } else {
            fail("unknown option " + a);
        }
    }
    if (!o.program || !o.program[0]) {
        fail("no program to run after --");
    }
    const bool clicks = o.command == "first" || o.command == "follow";
    if (clicks && (!o.at || !o.view)) {
        fail(o.command + " needs --at and --view");
    }
    if (o.command == "follow" && (!o.focus || o.append.empty())) {
        fail("follow needs --focus and --append");
    }
    if (!clicks && o.command != "start") {
        fail("unknown command " + o.command);
    }
    return o;
}

// Appends one line by this process as the game does: open, one write(2), close. The moment
// the write returned.
double appendLine(const std::string& path, int number) {
    const std::string line = "<say> Follow line " + std::to_string(number) + "\r\n";
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open " + path + ": " + std::strerror(errno));
    }
    const ssize_t written = write(fd, line.data(), line.size());
    const double t = now();
    close(fd);
    if (written != static_cast<ssize_t>(line.size())) {
        fail("cannot append to " + path);
    }
    return t;
}

constexpr double kQuiet = 0.3;
constexpr double kTimeout = 60;

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    // The program's output is its own business; the probe's records go to stdout alone.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Probe probe;
    const double t0 = probe.start(o.program);
    const double mapped = probe.waitMapped(kTimeout);
    std::printf("mapped %.6f\n", mapped - t0);
    if (o.command == "start") {
        return 0;
    }
    probe.setView({(*o.view)[0], (*o.view)[1], (*o.view)[2], (*o.view)[3]});
    probe.settle(kQuiet, kTimeout);
    // The pointer comes to the row first: the row's hover drawing is not part of the click.
    probe.movePointer((*o.at)[0], (*o.at)[1]);
    probe.settle(kQuiet, kTimeout);
    const auto [user0, sys0] = userAndSystem(probe.pid());
    const double pressed = probe.click();
    const Probe::Activity a = probe.settle(kQuiet, kTimeout, pressed, true);
    if (a.lastDrawn == 0) {
        fail("the click drew nothing in the view");
    }
    const auto [user1, sys1] = userAndSystem(probe.pid());
    if (o.command == "first") {
        std::printf("first %.6f %.3f %.3f\n", std::max(a.lastDrawn, a.lastBusy) - pressed,
                    user1 - user0, sys1 - sys0);
        return 0;
    }
    probe.movePointer((*o.focus)[0], (*o.focus)[1]);
    probe.click();
    probe.settle(kQuiet, kTimeout);
    probe.keyWithControl(XK_End);
    probe.settle(kQuiet, kTimeout);
    for (int i = 0; i < o.appends; ++i) {
        const double written = appendLine(o.append, i + 1);
        const Probe::Activity f = probe.settle(kQuiet, kTimeout, written, true);
        if (f.firstDrawn == 0) {
            fail("an appended line drew nothing in the view");
        }
        std::printf("follow %.6f\n", f.firstDrawn - written);
    }
    return 0;
}
