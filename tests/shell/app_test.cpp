// The application layer under SDL's dummy video driver: events reach the form's handlers with
// virtual-key codes, characters and frame positions; the loop's idle pass, active flag, sleeping,
// closing, signals, media notifications and the message box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/events.h"
#include "platform/input/keyboard.h"
#include "platform/video/sdlwindow.h"
#include "platform/video/video.h"

namespace {

// Records every handler call as a line of text, in order.
class RecordingForm : public plat::Form {
public:
    RecordingForm() : plat::Form("Dorvel", 640, 480) {}
    // The code is logged in decimal with the modifier names appended, so a Return pressed with
    // Shift and Ctrl held becomes "down 13 shift ctrl". The tests compare these lines as exact
    // strings, so a change of format here has to be made in their expectations too.
    void FormKeyDown(uint16_t& key, plat::ShiftState shift) override { log.push_back("down " + std::to_string(key) + shiftname(shift)); }
    void FormKeyUp(uint16_t& key, plat::ShiftState shift) override { log.push_back("up " + std::to_string(key) + shiftname(shift)); }
    // The cast to an unsigned byte matters where char is signed: é arrives as byte 0xE9, which
    // would otherwise be logged as -23 instead of 233.
    void FormKeyPress(char& key) override { log.push_back("press " + std::to_string(static_cast<uint8_t>(key))); }
    void FormMouseDown(plat::MouseButton b, plat::ShiftState, int32_t x, int32_t y) override {
        log.push_back("mdown " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void FormMouseUp(plat::MouseButton b, plat::ShiftState, int32_t x, int32_t y) override {
        log.push_back("mup " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void FormMouseMove(plat::ShiftState, int32_t x, int32_t y) override {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void MediaPlayerNotify() override { log.push_back("notify"); }
    // Tells the loop whether there is anything to run when no events are queued. Clearing `work`
    // is how a test makes the loop wait instead of calling the idle handler.
    bool idlework() const override { return work; }

    // Names are appended in the fixed order shift, ctrl, alt, each with its own leading space, so
    // the result can be joined straight to the key code and is empty when no modifier is held.
    static std::string shiftname(plat::ShiftState s) {
        std::string n;
        if (s & plat::ssShift)
            n += " shift";
        if (s & plat::ssCtrl)
            n += " ctrl";
        if (s & plat::ssAlt)
            n += " alt";
        return n;
    }

    std::vector<std::string> log;
    bool work = true;
};

// Each test pushes hand-made events into SDL's queue, runs the loop one pass at a time and
// compares the form's log. Nothing reaches the form until a pass runs, so the order of pushing is
// the order under test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads these variables when its subsystems start, so they must be set before
        // initialize().
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Clears what an earlier run left in the shared application object; after a close, passes
        // would otherwise go on reporting `ended`.
        plat::application().reset();
        ASSERT_TRUE(plat::application().initialize());
        form = std::make_unique<RecordingForm>();
        ASSERT_NE(form->handle(), nullptr);
        // The idle call is written into the same log as the events, so its place among them can be
        // checked as well as its count.
        plat::application().onidle = [this](bool& done) {
            form->log.push_back("idle");
            done = false;
        };
        // Creating the window queues events of its own. They are dropped here so that each test
        // sees only what it pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The handler captures this fixture and writes to the form's log, so it is removed before
        // the form is destroyed. The form in turn goes before sdlstop(), because it owns an SDL
        // window.
        plat::application().onidle = nullptr;
        plat::setmessagehook(nullptr);
        plat::releaseheldkeys();
        form.reset();
        plat::sdlstop();
    }

    // Pushed events do not change SDL's own keyboard state, so modifiers have to travel in `mod`.
    // SDL copies the event into its queue, which is why a local variable is enough.
    void key(bool down, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, t, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    void window(Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(form->handle()->sdl);
        e.window.event = ev;
        SDL_PushEvent(&e);
    }
    plat::LoopPass pass() { return plat::application().handlepass(*form, false); }

    std::unique_ptr<RecordingForm> form;
};

TEST_F(AppTest, KeysReachTheFormAsVirtualKeyCodesWithTheirTypedControlCharacters) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, {"down 13", "press 13", "up 13"}},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, {"down 13", "press 13", "up 13"}},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, {"down 27", "press 27", "up 27"}},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, {"down 8", "press 8", "up 8"}},
        {SDLK_TAB, SDL_SCANCODE_TAB, {"down 9", "press 9", "up 9"}},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, {"down 37", "up 37"}},
        {SDLK_UP, SDL_SCANCODE_UP, {"down 38", "up 38"}},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, {"down 39", "up 39"}},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, {"down 40", "up 40"}},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, {"down 17", "up 17"}},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, {"down 17", "up 17"}},
        {SDLK_p, SDL_SCANCODE_P, {"down 80", "up 80"}},  // letters type through text input only
        {SDLK_7, SDL_SCANCODE_7, {"down 55", "up 55"}},
    };
    for (const Case& c : cases) {
        form->log.clear();
        key(true, c.sym, c.sc);
        key(false, c.sym, c.sc);
        ASSERT_EQ(pass(), plat::LoopPass::idle);
        std::vector<std::string> expected = c.expected;
        // Press and release were both queued before the single pass, so exactly one idle entry
        // must follow them.
        expected.push_back("idle");
        EXPECT_EQ(form->log, expected) << "key " << SDL_GetKeyName(c.sym);
    }
}

TEST_F(AppTest, ModifiersArriveAsShiftState) {
    // One modifier from the left side and one from the right: either side must set the same
    // shift-state flag.
    key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LSHIFT | KMOD_RCTRL);
    pass();
    // Stops the test before front() is called on an empty log, which would be undefined.
    ASSERT_FALSE(form->log.empty());
    EXPECT_EQ(form->log.front(), "down 13 shift ctrl");
}

TEST_F(AppTest, TypedTextKeepsCaseAndBecomesEightBitCharacters) {
    text("aB");
    text("\xC3\xA9");      // é, Latin-1 233
    text("\xE2\x82\xAC");  // the euro sign has no 8-bit code here
    pass();
    // One text event can carry several characters, and each gives its own press. Bytes are decoded
    // as UTF-8 first: C3 A9 is 3 × 64 + 41 = 233, a single press. The euro sign, U+20AC, lies
    // above 255 and arrives as one '?' (63), not as three bytes.
    EXPECT_EQ(form->log, (std::vector<std::string>{"press 97", "press 66", "press 233", "press 63", "idle"}));
}

TEST_F(AppTest, AltEnterTogglesTheDisplayAndNeverReachesTheGame) {
    key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    key(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    key(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT);
    key(false, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0);  // Alt let go first: still taken
    key(true, SDLK_RETURN, SDL_SCANCODE_RETURN);          // a plain Enter afterwards is the game's
    pass();
    // Releases of a taken Enter must be swallowed along with the presses, or the form would get an
    // "up 13" without its "down 13". The last Enter has no release here because none was pushed.
    EXPECT_EQ(form->log, (std::vector<std::string>{"down 13", "press 13", "idle"}));
}

TEST_F(AppTest, EveryMouseButtonIsDeliveredWithFramePositions) {
    int32_t fx = 0, fy = 0;
    // The expected position comes from the same conversion the application offers, so the test
    // does not depend on how window and frame sizes relate.
    plat::windowtoframe(512, 384, fx, fy);
    // SDL numbers the buttons left 1, middle 2, right 3, while the form's values run left 0, right
    // 1, middle 2. This order makes the expected values count up.
    for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = b;
        e.button.x = 512;
        e.button.y = 384;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
    }
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 512;
    m.motion.y = 384;
    SDL_PushEvent(&m);
    pass();
    const std::string at = std::to_string(fx) + "," + std::to_string(fy);
    EXPECT_EQ(form->log, (std::vector<std::string>{"mdown 0 " + at, "mup 0 " + at, "mdown 1 " + at, "mup 1 " + at,
                                                   "mdown 2 " + at, "mup 2 " + at, "move " + at, "idle"}));
}

TEST_F(AppTest, AllQueuedEventsAreHandledBeforeOneIdleCall) {
    key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    key(false, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    text("x");
    EXPECT_EQ(pass(), plat::LoopPass::idle);
    // The queue is empty by now, yet the pass still makes its one idle call, because `work` is
    // true.
    EXPECT_EQ(pass(), plat::LoopPass::idle);
    EXPECT_EQ(form->log, (std::vector<std::string>{"down 27", "press 27", "up 27", "press 120", "idle", "idle"}));
}

TEST_F(AppTest, NoIdleCallWhileTheWindowIsInactive) {
    struct Step {
        Uint8 event;
        bool runs;
    };
    // The steps build on each other and must stay in this order. After a minimize and a focus
    // loss, the restore alone does not wake the form; only the regained focus does.
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, false},  {SDL_WINDOWEVENT_FOCUS_GAINED, true},
        {SDL_WINDOWEVENT_MINIMIZED, false},   {SDL_WINDOWEVENT_FOCUS_LOST, false},
        {SDL_WINDOWEVENT_RESTORED, false},    {SDL_WINDOWEVENT_FOCUS_GAINED, true},
    };
    for (const Step& s : steps) {
        window(s.event);
        form->log.clear();
        EXPECT_EQ(pass(), s.runs ? plat::LoopPass::idle : plat::LoopPass::waited) << int(s.event);
        EXPECT_EQ(form->active(), s.runs);
        EXPECT_EQ(form->log.size(), s.runs ? 1u : 0u);
    }
}

TEST_F(AppTest, AnIdleLoopWithNothingToRunSleepsUntilAnEventComes) {
    form->work = false;
    // The delay gives run() time to go to sleep first, so it is the quit event pushed from this
    // thread that has to wake it.
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    });
    plat::application().run(*form);
    closer.join();
    EXPECT_TRUE(plat::application().terminated());
    // A spinning loop makes thousands of passes in 300 ms; a sleeping one a handful.
    EXPECT_LE(plat::application().passes(), 5u);
    // With no idle work the handler is not called even once, although SetUp installed it.
    EXPECT_EQ(form->log, std::vector<std::string>{});
}

TEST_F(AppTest, ClosingTheWindowEndsTheLoopBeforeAnotherIdleCall) {
    window(SDL_WINDOWEVENT_CLOSE);
    // Queued behind the close, so it must be dropped: the log may hold neither "press 122" nor
    // "idle".
    text("z");
    EXPECT_EQ(pass(), plat::LoopPass::ended);
    EXPECT_EQ(form->log, std::vector<std::string>{});
}

TEST_F(AppTest, CloseDuringTheIdleHandlerEndsThePassAfterIt) {
    plat::application().onidle = [this](bool& done) {
        form->log.push_back("idle");
        form->close();
        done = false;
    };
    EXPECT_EQ(pass(), plat::LoopPass::ended);
    // A further pass must report the end again without calling the handler, which is why the log
    // holds a single "idle".
    EXPECT_EQ(pass(), plat::LoopPass::ended);
    EXPECT_EQ(form->log, std::vector<std::string>{"idle"});
}

TEST_F(AppTest, TerminationSignalsCloseTheMainWindow) {
    // SDL takes over only signals left at their default; a test started in the background by a
    // shell inherits SIGINT ignored. Restart SDL with both at their default, as a terminal gives them.
    TearDown();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    // Builds a fresh form, which the framework's own TearDown call after the test will then
    // destroy.
    SetUp();
    for (int sig : {SIGTERM, SIGINT}) {
        // Clears the ended state left by the previous signal; the idle pass then shows that the
        // loop was running before the next one is raised.
        plat::application().reset();
        ASSERT_EQ(pass(), plat::LoopPass::idle);
        std::raise(sig);
        EXPECT_EQ(pass(), plat::LoopPass::ended) << "signal " << sig;
    }
}

TEST_F(AppTest, MediaNotificationsFromAnotherThreadReachTheWindowOnce) {
    // Joining at once guarantees that the notification is posted before the first pass. The second
    // pass shows that it is not delivered again.
    std::thread([] { plat::postmedianotify(); }).join();
    pass();
    pass();
    EXPECT_EQ(form->log, (std::vector<std::string>{"notify", "idle", "idle"}));
}

TEST_F(AppTest, MessagesGoToTheHookOrToStderrWhereNoBoxCanShow) {
    std::vector<std::string> seen;
    plat::setmessagehook([&](const std::string& t) { seen.push_back(t); });
    plat::messagebox("An error has occured.");
    EXPECT_EQ(seen, std::vector<std::string>{"An error has occured."});

    // The hook refers to the local `seen`, so it has to go before the test returns. Removing it
    // also opens the stderr path, which adds a newline to the text.
    plat::setmessagehook(nullptr);
    testing::internal::CaptureStderr();
    plat::messagebox("File 'Dorvel.stf' not found.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File 'Dorvel.stf' not found.\n");
}

TEST(KeyboardTest, HeldKeysAreDownUntilReleased) {
    EXPECT_FALSE(plat::keyisdown(37));
    plat::holdkey(37, true);
    plat::holdkey(17, true);
    EXPECT_TRUE(plat::keyisdown(37));
    EXPECT_TRUE(plat::keyisdown(17));
    EXPECT_FALSE(plat::keyisdown(39));
    plat::holdkey(37, false);
    EXPECT_FALSE(plat::keyisdown(37));
    // Key 17 is still held at this point, so this checks the release of everything at once; it
    // also leaves no held key behind for later tests.
    plat::releaseheldkeys();
    EXPECT_FALSE(plat::keyisdown(17));
}

} // namespace
