// The application framework of the game: the main form and its event handlers, the message loop with
// its idle handler and the form's active flag, the modal message box and the system cursor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/input/handlers.h"

namespace plat {

struct Window;

// The main form: the one window, full screen or, as the player chooses, an ordinary window, whose
// events reach its input handlers and the virtual handlers below.
class Form : public InputHandlers {
public:
    // A window titled `caption` for frames of framew × frameh; mouse positions reach the handlers in
    // frame coordinates.
    Form(const std::string& caption, int32_t framew, int32_t frameh);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    virtual void FormCreate() {}
    virtual void MediaPlayerNotify() {}

    // Whether an idle pass would run anything. While false the loop sleeps until the next event
    // instead of calling the idle handler over and over.
    virtual bool idlework() const { return true; }

    // Set while the window has the input focus and is not minimised.
    bool active() const;
    // The SDL-backed window; null when no video driver could be started.
    Window* handle() const { return window_; }
    const std::string& caption() const { return caption_; }
    int32_t framewidth() const { return framew_; }
    int32_t frameheight() const { return frameh_; }
    // Closing the main form ends the message loop once the current handler has returned.
    void close();

private:
    Window* window_ = nullptr;
    std::string caption_;
    int32_t framew_ = 0;
    int32_t frameh_ = 0;
};

// What one pass of the message loop did.
enum class LoopPass {
    idle,     // every queued event was handled and the idle handler ran
    waited,   // nothing to do: the loop slept until an event came (or, not allowed to sleep, returned)
    queued,   // the browser's loop: frames a screen made are still going on screen, and the game waits
    ended,    // the main form was closed or the application terminated
};

// The application: owns the message loop. One instance, reached through `application()`.
class Application {
public:
    // Starts SDL's video and event subsystems; without video, events still work and the form has no
    // window. False when not even events could be started.
    bool initialize();

    // The idle handler: called once whenever the queue is empty. Done = false asks for another call
    // at once; Done = true sleeps until the next event.
    std::function<void(bool& done)> onidle;
    // Called after Alt+Enter has switched the window, with the new mode (true: full screen).
    std::function<void(bool fullscreen)> ondisplayswitched;

    // Runs the loop until the main form closes, then calls `ended`. In the browser the page's
    // animation frames run the loop (with the browser loop on: see video.h): this returns at once,
    // and `ended` is called from the last of them.
    void run(Form& mainform, std::function<void()> ended = nullptr);
    // One animation frame of the browser's loop: of the frames that screens queued, the one due goes
    // on screen; once none is left to come, one pass as handlepass(mainform, false). `within`: the
    // microseconds to the next animation frame.
    LoopPass animationframe(Form& mainform, uint64_t within);
    // One pass: handles every queued event, then calls the idle handler once if there is work,
    // otherwise sleeps until an event arrives (when mayblock) or returns `waited` at once.
    LoopPass handlepass(Form& mainform, bool mayblock);
    // Ends the loop at the end of the current pass.
    void terminate() { terminated_ = true; }
    bool terminated() const { return terminated_; }
    // Forgets a previous run so that a new main form can be run (tests).
    void reset();

    // Number of loop passes so far (tests check that an idle loop sleeps).
    uint64_t passes() const { return passes_; }

private:
    void dispatch(Form& form, const void* sdlevent);
    bool terminated_ = false;
    bool swallowenter_ = false;
    uint64_t passes_ = 0;
};

Application& application();

// The framework's modal message box with an OK button. Where no display can show one (the dummy
// video driver, or SDL refusing) the text goes to stderr and the call returns.
void messagebox(const std::string& text);
// Tests: while a hook is set, messages go to it instead of any box or stream.
void setmessagehook(std::function<void(const std::string&)> hook);

// Hides or shows the system mouse pointer over the window.
void showsystemcursor(bool show);
bool systemcursorshown();

} // namespace plat
