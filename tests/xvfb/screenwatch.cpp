// Watches an X screen for the real-window test: compares what the screen shows with 640 × 480
// reference frames (PPM), letterboxed the way the game shows them, and reports when and how well
// they match. It also finds the game's window and turns frame positions into screen positions.
//
//   screenwatch wait <seconds> [options] ref.ppm...   first match within the time: prints
//                                                     "<epoch µs> <ref> <fraction>", exit 0; else 1
//   screenwatch count <shots> <ms apart> [options] ref.ppm...
//                                                     one line per shot, then "<matched> of <shots>"
//   screenwatch where [options] <x> <y>               the screen position of frame pixel (x, y)
//   screenwatch geometry [options]                    "<x> <y> <w> <h>" of the watched area
//   screenwatch maximise --window NAME                asks the window manager to maximise it
//   screenwatch wmready <seconds>                     waits for a window manager to run
// Options: --window NAME   watch the client area of the top-level window with that name
//                          (default: the whole screen)
//          --tolerance N   largest difference per channel still counted as equal (default 24)
//          --fraction F    share of sampled pixels that must be equal (default 0.9)
//          --save FILE     on a failed wait, the last shot as a PPM file
//
// A screen pixel counts as equal to the reference when each channel lies within the range of the
// reference pixel and its eight neighbours, widened by the tolerance: scaling with a smooth filter
// blends neighbours, never anything outside them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int framew = 640;
constexpr int frameh = 480;
constexpr int samplestep = 2;  // every second frame pixel in each direction

struct Frame {
    std::string name;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB
};

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

std::optional<Frame> readppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (!in || magic != "P6" || w != framew || h != frameh || max != 255)
        return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return std::nullopt;
    Frame f;
    f.name = path.substr(path.find_last_of('/') + 1);
    f.rgb.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < f.rgb.size(); ++i)
        f.rgb[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    return f;
}

void writeppm(const std::string& path, const std::vector<uint32_t>& rgb, int w, int h) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t p : rgb) {
        const char c[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(c, 3);
    }
}

int64_t epochmicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The largest 4:3 rectangle inside w × h, centred: where the game draws its frame.
Area letterbox(int w, int h) {
    Area v;
    if (int64_t{w} * frameh >= int64_t{h} * framew) {
        v.h = h;
        v.w = static_cast<int>(int64_t{h} * framew / frameh);
    } else {
        v.w = w;
        v.h = static_cast<int>(int64_t{w} * frameh / framew);
    }
    v.x = (w - v.w) / 2;
    v.y = (h - v.h) / 2;
    return v;
}

std::string windowname(Display* d, Window w) {
    XTextProperty prop;
    std::string name;
    if (XGetWMName(d, w, &prop) != 0 && prop.value != nullptr) {
        name.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
        XFree(prop.value);
    }
    return name;
}

// The first mapped window below `w` (depth first) whose name is `name`.
std::optional<Window> findwindow(Display* d, Window w, const std::string& name) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable && windowname(d, w) == name)
        return w;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n) == 0)
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < n && !found; ++i)
        found = findwindow(d, children[i], name);
    if (children != nullptr)
        XFree(children);
    return found;
}

struct Watcher {
    Display* d = nullptr;
    Window root = 0;
    std::string windowname;  // empty: the whole screen
    int tolerance = 24;
    double fraction = 0.9;
    std::vector<uint32_t> shot;
    Area shotarea;

    // The watched area in root coordinates; none while the named window is not there.
    std::optional<Area> area() {
        Window target = root;
        if (!windowname.empty()) {
            std::optional<Window> w = findwindow(d, root, windowname);
            if (!w)
                return std::nullopt;
            target = *w;
        }
        XWindowAttributes a;
        if (XGetWindowAttributes(d, target, &a) == 0)
            return std::nullopt;
        Area r;
        Window child = 0;
        XTranslateCoordinates(d, target, root, 0, 0, &r.x, &r.y, &child);
        r.w = a.width;
        r.h = a.height;
        XWindowAttributes ra;
        XGetWindowAttributes(d, root, &ra);
        // Only the part on the screen can be read.
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, ra.width), y1 = std::min(r.y + r.h, ra.height);
        if (x1 <= x0 || y1 <= y0)
            return std::nullopt;
        return Area{x0, y0, x1 - x0, y1 - y0};
    }

    bool take() {
        std::optional<Area> a = area();
        if (!a)
            return false;
        XImage* img = XGetImage(d, root, a->x, a->y, static_cast<unsigned>(a->w), static_cast<unsigned>(a->h),
                                AllPlanes, ZPixmap);
        if (img == nullptr)
            return false;
        shot.resize(static_cast<size_t>(a->w) * a->h);
        const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xFF0000 &&
                            img->green_mask == 0xFF00 && img->blue_mask == 0xFF;
        for (int y = 0; y < a->h; ++y) {
            uint32_t* row = shot.data() + static_cast<size_t>(y) * a->w;
            if (direct)
                std::memcpy(row, img->data + static_cast<size_t>(y) * img->bytes_per_line, static_cast<size_t>(a->w) * 4);
            else
                for (int x = 0; x < a->w; ++x)
                    row[x] = static_cast<uint32_t>(XGetPixel(img, x, y));
            for (int x = 0; x < a->w; ++x)
                row[x] &= 0xFFFFFFu;
        }
        XDestroyImage(img);
        shotarea = *a;
        return true;
    }

    // Share of the sampled frame pixels that the last shot shows as the reference has them.
    double match(const Frame& ref) const {
        const Area v = letterbox(shotarea.w, shotarea.h);
        if (v.w <= 0 || v.h <= 0)
            return 0;
        size_t good = 0, total = 0;
        for (int fy = 0; fy < frameh; fy += samplestep) {
            const int sy = v.y + static_cast<int>((2 * int64_t{fy} + 1) * v.h / (2 * frameh));
            for (int fx = 0; fx < framew; fx += samplestep) {
                const int sx = v.x + static_cast<int>((2 * int64_t{fx} + 1) * v.w / (2 * framew));
                const uint32_t s = shot[static_cast<size_t>(sy) * shotarea.w + sx];
                bool ok = true;
                for (int shift = 0; shift <= 16 && ok; shift += 8) {
                    int lo = 255, hi = 0;
                    for (int ny = std::max(fy - 1, 0); ny <= std::min(fy + 1, frameh - 1); ++ny)
                        for (int nx = std::max(fx - 1, 0); nx <= std::min(fx + 1, framew - 1); ++nx) {
                            const int c = static_cast<int>(ref.rgb[static_cast<size_t>(ny) * framew + nx] >> shift & 0xFF);
                            lo = std::min(lo, c);
                            hi = std::max(hi, c);
                        }
                    const int c = static_cast<int>(s >> shift & 0xFF);
                    ok = c >= lo - tolerance && c <= hi + tolerance;
                }
                good += ok ? 1 : 0;
                ++total;
            }
        }
        return static_cast<double>(good) / static_cast<double>(total);
    }

    // The best-matching reference of the last shot and its share.
    std::pair<const Frame*, double> best(const std::vector<Frame>& refs) const {
        std::pair<const Frame*, double> b{nullptr, 0};
        for (const Frame& r : refs) {
            const double m = match(r);
            if (m > b.second)
                b = {&r, m};
        }
        return b;
    }
};

int usage() {
    std::fprintf(stderr, "usage: screenwatch wait|count|where|geometry ... (see the source)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    std::vector<std::string> args;
    Watcher w;
    std::string save;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--window" && i + 1 < argc)
            w.windowname = argv[++i];
        else if (a == "--tolerance" && i + 1 < argc)
            w.tolerance = std::atoi(argv[++i]);
        else if (a == "--fraction" && i + 1 < argc)
            w.fraction = std::atof(argv[++i]);
        else if (a == "--save" && i + 1 < argc)
            save = argv[++i];
        else
            args.push_back(a);
    }
    w.d = XOpenDisplay(nullptr);
    if (w.d == nullptr) {
        std::fprintf(stderr, "screenwatch: no X display\n");
        return 2;
    }
    w.root = DefaultRootWindow(w.d);

    auto refsfrom = [&](size_t first, std::vector<Frame>& refs) {
        for (size_t i = first; i < args.size(); ++i) {
            std::optional<Frame> f = readppm(args[i]);
            if (!f) {
                std::fprintf(stderr, "screenwatch: %s is no 640 x 480 PPM\n", args[i].c_str());
                return false;
            }
            refs.push_back(std::move(*f));
        }
        return !refs.empty();
    };

    if (mode == "wait" && args.size() >= 2) {
        std::vector<Frame> refs;
        if (!refsfrom(1, refs))
            return 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(args[0].c_str()));
        double closest = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const int64_t at = epochmicros();
            if (!w.take()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const auto [ref, share] = w.best(refs);
            if (ref != nullptr && share >= w.fraction) {
                std::printf("%lld %s %.3f\n", static_cast<long long>(at), ref->name.c_str(), share);
                return 0;
            }
            closest = std::max(closest, share);
        }
        std::printf("none %.3f\n", closest);
        if (!save.empty() && !w.shot.empty())
            writeppm(save, w.shot, w.shotarea.w, w.shotarea.h);
        return 1;
    }
    if (mode == "count" && args.size() >= 3) {
        const int shots = std::atoi(args[0].c_str());
        const int apart = std::atoi(args[1].c_str());
        std::vector<Frame> refs;
        if (!refsfrom(2, refs))
            return 2;
        int matched = 0;
        for (int i = 0; i < shots; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(apart));
            if (!w.take()) {
                std::printf("shot %d: no picture\n", i + 1);
                continue;
            }
            const auto [ref, share] = w.best(refs);
            const bool ok = ref != nullptr && share >= w.fraction;
            matched += ok ? 1 : 0;
            std::printf("shot %d: %s %.3f%s\n", i + 1, ref != nullptr ? ref->name.c_str() : "-", share, ok ? "" : " (none)");
            if (!ok && !save.empty())
                writeppm(save, w.shot, w.shotarea.w, w.shotarea.h);
        }
        std::printf("%d of %d\n", matched, shots);
        return 0;
    }
    if (mode == "where" && args.size() == 2) {
        std::optional<Area> a = w.area();
        if (!a)
            return 1;
        const Area v = letterbox(a->w, a->h);
        const int fx = std::atoi(args[0].c_str()), fy = std::atoi(args[1].c_str());
        std::printf("%d %d\n", a->x + v.x + static_cast<int>((2 * int64_t{fx} + 1) * v.w / (2 * framew)),
                    a->y + v.y + static_cast<int>((2 * int64_t{fy} + 1) * v.h / (2 * frameh)));
        return 0;
    }
    if (mode == "wmready" && args.size() == 1) {
        // A window manager announces itself on the root window once it manages windows. A window
        // mapped before that may never be mapped at all, and SDL waits for it forever.
        const Atom check = XInternAtom(w.d, "_NET_SUPPORTING_WM_CHECK", False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(args[0].c_str()));
        while (std::chrono::steady_clock::now() < deadline) {
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            const bool found = XGetWindowProperty(w.d, w.root, check, 0, 1, False, AnyPropertyType, &type, &format, &n,
                                                  &after, &data) == Success &&
                               n == 1;
            if (data != nullptr)
                XFree(data);
            if (found)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 1;
    }
    if (mode == "maximise") {
        // Asks the window manager, as a title-bar double click or a maximise button would.
        std::optional<Window> target = w.windowname.empty() ? std::nullopt : findwindow(w.d, w.root, w.windowname);
        if (!target)
            return 1;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = *target;
        e.xclient.message_type = XInternAtom(w.d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;  // add
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(w.d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = static_cast<long>(XInternAtom(w.d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 1;  // asked for by an application
        XSendEvent(w.d, w.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(w.d, False);
        return 0;
    }
    if (mode == "geometry") {
        std::optional<Area> a = w.area();
        if (!a)
            return 1;
        std::printf("%d %d %d %d\n", a->x, a->y, a->w, a->h);
        return 0;
    }
    return usage();
}
