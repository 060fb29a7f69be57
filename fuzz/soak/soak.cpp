// Soak run: the whole game on the headless harness for a long stretch of seeded random input, with the
// real archives and SDL's disk audio driver, checking that the object count stays bounded, resident
// memory stays flat after warm-up and every screen is visited. Built with the sanitizers, which report
// memory errors, undefined behaviour and leaks on their own.
//
// Usage: soak [--frames N] [--seed S] [--game DIR] [--rss-tolerance-kb K] [--max-objects M]
// Exit code 0 when every check holds, 1 otherwise (the sanitizers abort with their own report).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "autopilot.h"
#include "harness.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"
#include "world/gamedata.h"
#include "world/keys.h"
#include "world/level.h"
#include "world/objects.h"

// Freed memory is held back for use-after-free checks; a small quarantine keeps the resident size
// meaningful for the flatness check without losing the checks. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4:detect_leaks=1"; }

namespace {

namespace fs = std::filesystem;

struct options {
    int64_t frames = 20000;
    uint32_t seed = 1;
    std::string game = DORVEL_GAME_DIR;
    // Under AddressSanitizer the allocator's quarantine and size-class caches make resident memory
    // swing by 10-15 MB between levels; lost blocks are LeakSanitizer's to find. This bound catches
    // steady growth: a leak of 2 kB a frame exceeds it within the 15 000 frames after warm-up.
    int64_t rsstolerancekb = 32768;
    int32_t maxobjects = 64;
};

bool parse(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (a == "--frames")
            o.frames = std::strtoll(v, nullptr, 10);
        else if (a == "--seed")
            o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (a == "--game")
            o.game = v;
        else if (a == "--rss-tolerance-kb")
            o.rsstolerancekb = std::strtoll(v, nullptr, 10);
        else if (a == "--max-objects")
            o.maxobjects = static_cast<int32_t>(std::strtol(v, nullptr, 10));
        else
            return false;
    }
    return o.frames > 0;
}

int64_t residentkb() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const std::map<tstateproc, std::string>& screennames() {
    static const std::map<tstateproc, std::string> names = {
        {startup, "startup"},   {intro, "intro"},           {title, "title"},       {enterchoice, "enterchoice"},
        {choice, "choice"},     {levelstart, "levelstart"}, {levelrun, "levelrun"}, {ending, "ending"},
        {enterquit, "enterquit"}, {quitscreen, "quitscreen"},
    };
    return names;
}

// The random player. One decision per frame, made from the screen about to run.
class player {
public:
    player(harness::Harness& h, uint32_t seed) : h_(h), rng_(seed) {}

    void act() {
        if (state != lastscreen_) {
            entered();
            lastscreen_ = state;
        }
        ++onscreen_;
        if (state == levelrun)
            inlevel();
        else if (state == choice)
            inchoice();
        else if (state == quitscreen)
            inquit();
        else if (state == title || state == intro || state == ending)
            onpicture();
        releasedue();
    }

    int64_t wins = 0, crashes = 0, levelsstarted = 0, quitcancels = 0, secretcodes = 0;

private:
    bool chance(int32_t oneinn) { return std::uniform_int_distribution<int32_t>(0, oneinn - 1)(rng_) == 0; }
    int32_t below(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng_); }

    void entered() {
        onscreen_ = 0;
        if (state == levelstart) {
            ++levelsstarted;
            // Some runs are ridden well through all three levels, the rest at random.
            if (level.titlepic == levels[0].titlepic)
                autopilot_ = below(3) == 0;
        }
        if (state == ending)
            (crashed ? crashes : wins) += 1;
        if (state == quitscreen)
            releaseall();  // nothing held into the quit confirmation
        if (lastscreen_ == quitscreen && state != nullptr)
            ++quitcancels;
    }

    void hold(uint8_t vk, int32_t frames) {
        if (!held_.count(vk))
            h_.keydown(vk);
        held_[vk] = frames;
    }
    void release(uint8_t vk) {
        if (held_.erase(vk))
            h_.keyup(vk);
    }
    void releaseall() {
        while (!held_.empty())
            release(held_.begin()->first);
        if (mouseheld_) {
            h_.mouseup();
            mouseheld_ = false;
        }
    }
    // Keys held for a set number of frames are let go when it runs out; the mouse after one frame.
    void releasedue() {
        std::vector<uint8_t> due;
        for (auto& [vk, left] : held_)
            if (--left <= 0)
                due.push_back(vk);
        for (uint8_t vk : due)
            release(vk);
    }
    void clickat(int32_t x, int32_t y) {
        if (mouseheld_)
            h_.mouseup();
        h_.move(x, y);
        h_.mousedown();
        mouseheld_ = true;  // let go before the next decision
        pendingup_ = true;
    }
    void anywhere(int32_t& x, int32_t& y) {
        x = below(640);
        y = below(480);
    }
    std::string randomtext() {
        if (chance(3))
            return "plovex";
        std::string s;
        const int32_t n = 1 + below(8);
        for (int32_t i = 0; i < n; ++i)
            s += static_cast<char>('a' + below(26));
        return s;
    }

public:
    // Called after every pass: a click lasts one frame.
    void afterpass() {
        if (pendingup_) {
            h_.mouseup();
            mouseheld_ = false;
            pendingup_ = false;
        }
    }

private:
    void onpicture() {
        // The player waits a little, then clicks or presses Enter.
        if (onscreen_ < 5 || !chance(state == ending ? 40 : 15))
            return;
        if (chance(2)) {
            int32_t x, y;
            anywhere(x, y);
            clickat(x, y);
        } else {
            hold(13, 1 + below(3));
        }
    }

    void inchoice() {
        const int32_t r = below(100);
        if (r < 6) {
            const tpoint p = riderpos[below(3)];
            clickat(p.x + below(21) - 10, p.y + below(21) - 10);
        } else if (r < 7) {
            clickat(buttonpos.x + below(11) - 5, buttonpos.y + below(11) - 5);
        } else if (r < 8) {
            hold(VK_ESCAPE, 1 + below(3));
        } else if (r < 10) {
            const std::string t = randomtext();
            secretcodes += t == "plovex";
            h_.type(t);
        } else if (r < 14) {
            int32_t x, y;
            anywhere(x, y);
            clickat(x, y);
        } else if (r < 30) {
            int32_t x, y;
            anywhere(x, y);
            h_.move(x, y);
        } else if (r < 32) {
            hold(13, 1 + below(3));
        } else if (r < 34) {
            hold(static_cast<uint8_t>(VK_LEFT + below(4)), 1 + below(20));
        }
    }

    // Only the cancel button and harmless clicks: the confirm button and Esc would end the program.
    void inquit() {
        const int32_t r = below(100);
        if (onscreen_ > 20 && r < 5) {
            clickat(cancelpos.x + below(11) - 5, cancelpos.y + below(11) - 5);
            return;
        }
        int32_t x, y;
        anywhere(x, y);
        const TSprite& god = godbutton[0];
        const bool ongod = std::abs(x - buttonpos.x) <= god.width / 2 + 4 && std::abs(y - buttonpos.y) <= god.height / 2 + 4;
        if (r < 10 && !ongod)
            clickat(x, y);
        else if (r < 40)
            h_.move(x, y);
        else if (r < 42)
            hold(13, 1 + below(3));
        else if (r < 44)
            h_.type(randomtext());
    }

    void inlevel() {
        if (autopilot_) {
            hold(VK_RIGHT, 1000000);
            // Held keys are let go at the end of the step that counts them down, before the frame
            // runs: two frames keep the jump key down through the coming one.
            if (autopilot::wantjump())
                hold(VK_UP, 2);
            else
                release(VK_UP);
            if (chance(30000))
                hold(VK_ESCAPE, 1 + below(3));
            return;
        }
        const int32_t r = below(1000);
        if (r < 60) {
            hold(VK_RIGHT, 5 + below(120));
        } else if (r < 90) {
            hold(VK_LEFT, 5 + below(60));
        } else if (r < 150) {
            hold(chance(2) ? VK_CONTROL : VK_UP, 1 + below(40));
        } else if (r < 160) {
            hold(VK_DOWN, 1 + below(10));
        } else if (r < 175) {
            int32_t x, y;
            anywhere(x, y);
            clickat(x, y);
        } else if (r < 180) {
            h_.type(randomtext());
        } else if (r < 183) {
            hold(13, 1 + below(3));
        } else if (r < 184) {
            hold(VK_ESCAPE, 1 + below(3));
        }
    }

    harness::Harness& h_;
    std::mt19937 rng_;
    tstateproc lastscreen_ = nullptr;
    int64_t onscreen_ = 0;
    bool autopilot_ = false;
    bool mouseheld_ = false;
    bool pendingup_ = false;
    std::map<uint8_t, int32_t> held_;
};

// One program run in `h` with the archives of `game`, the disk audio driver writing to /dev/null.
void startgame(harness::Harness& h, const options& o, uint32_t seed) {
    for (const char* name : {"Dorvel.stf", "Extras.stf"})
        if (fs::exists(fs::path(o.game) / name))
            fs::copy_file(fs::path(o.game) / name, fs::path(h.dir()) / name);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // Start-up seeds the game's generator from the clock; the harness replaces that seed right after.
    h.randomseed(seed);
    h.start();
}

} // namespace

int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: soak [--frames N] [--seed S] [--game DIR] [--rss-tolerance-kb K] [--max-objects M]\n");
        return 2;
    }
    // The harness works in a folder of its own, so a relative archive folder is taken from here.
    o.game = fs::absolute(o.game).string();
    if (!fs::exists(fs::path(o.game) / "Dorvel.stf")) {
        std::fprintf(stderr, "soak: no Dorvel.stf in %s\n", o.game.c_str());
        return 2;
    }

    auto h = std::make_unique<harness::Harness>();
    startgame(*h, o, o.seed);
    auto p = std::make_unique<player>(*h, o.seed);

    std::set<tstateproc> visited;
    int32_t maxobjects = 0;
    int64_t maxlive = 0, restarts = 0, rssquarter = 0, rssend = 0;
    bool ok = true;
    const int64_t quarter = o.frames / 4;

    for (int64_t f = 0; f < o.frames; ++f) {
        if (h->ended()) {
            // The program ended (it must not: the player never confirms quitting); start it again.
            ++restarts;
            std::fprintf(stderr, "soak: the program ended at frame %lld; restarting\n", static_cast<long long>(f));
            ok = false;
            p.reset();
            h.reset();  // back to the first folder before the next harness makes its own
            h = std::make_unique<harness::Harness>();
            startgame(*h, o, o.seed + static_cast<uint32_t>(restarts));
            p = std::make_unique<player>(*h, o.seed + static_cast<uint32_t>(restarts));
        }
        if (state != nullptr)
            visited.insert(state);
        if (!h->messages().empty()) {
            std::fprintf(stderr, "soak: the game showed \"%s\" at frame %lld\n", h->messages().front().c_str(),
                         static_cast<long long>(f));
            ok = false;
            break;
        }
        p->act();
        h->pass();
        p->afterpass();
        if (objects) {
            maxobjects = std::max(maxobjects, objects->count());
            maxlive = std::max(maxlive, tobj::live());
            if (objects->count() > o.maxobjects || tobj::live() > o.maxobjects + objects->deadcount()) {
                std::fprintf(stderr, "soak: %d objects in the list, %lld alive at frame %lld\n", objects->count(),
                             static_cast<long long>(tobj::live()), static_cast<long long>(f));
                ok = false;
                break;
            }
        }
        if (f + 1 == quarter)
            rssquarter = residentkb();
        if ((f + 1) % (o.frames / 10 > 0 ? o.frames / 10 : 1) == 0)
            std::printf("soak: frame %lld, resident %lld kB, %d objects\n", static_cast<long long>(f + 1),
                        static_cast<long long>(residentkb()), objects ? objects->count() : 0);
    }
    rssend = residentkb();

    std::printf("soak: seed %u, %lld frames, %lld levels started, %lld wins, %lld crashes, %lld quit cancels, "
                "%lld hidden codes typed\n",
                o.seed, static_cast<long long>(o.frames), static_cast<long long>(p->levelsstarted),
                static_cast<long long>(p->wins), static_cast<long long>(p->crashes), static_cast<long long>(p->quitcancels),
                static_cast<long long>(p->secretcodes));
    std::printf("soak: at most %d objects listed, %lld alive; resident %lld kB at 25%%, %lld kB at the end\n", maxobjects,
                static_cast<long long>(maxlive), static_cast<long long>(rssquarter), static_cast<long long>(rssend));

    for (const auto& [screen, name] : screennames())
        if (!visited.count(screen)) {
            std::fprintf(stderr, "soak: screen %s never visited\n", name.c_str());
            ok = false;
        }
    if (rssquarter > 0 && rssend - rssquarter > o.rsstolerancekb) {
        std::fprintf(stderr, "soak: resident memory grew by %lld kB after warm-up (tolerance %lld kB)\n",
                     static_cast<long long>(rssend - rssquarter), static_cast<long long>(o.rsstolerancekb));
        ok = false;
    }
    // The exit routines run now; LeakSanitizer checks what is left at process exit.
    h.reset();
    std::printf("soak: %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
