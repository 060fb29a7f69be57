// The gamepad in the game: buttons as the game's keys and clicks, the menu cursor, and the riding keys
// for key polling.
#include "shell/padcontrol.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/input/gamepad.h"

namespace {

constexpr uint8_t vkenter = 13;
constexpr uint8_t vkcontrol = 17;
constexpr uint8_t vkescape = 27;
constexpr uint8_t vkleft = 37;
constexpr uint8_t vkup = 38;
constexpr uint8_t vkright = 39;

constexpr int stickpressed = 16384;     // half tilt counts as a held Left or Right in a level
constexpr double crossingframes = 90;  // full tilt crosses the frame's width in 1.5 s at 60 a second
int32_t framewidth = 0;  // set by the main form
int32_t frameheight = 0;

// What a button press did, so that letting go undoes exactly that, whatever screen runs by then.
enum class PadAction { jump, click, enter, escape };

struct Press {
    int32_t id;
    plat::PadButton button;
    PadAction what;
};

std::vector<Press> presses;
bool inlevel = false;
double cursorx = 0, cursory = 0;
bool movingcursor = false;  // the pad's own cursor move is being handed to the form

// The pads SDL closed when it went down hold nothing any more.
bool running() {
    if (plat::gamepadrunning())
        return true;
    presses.clear();
    return false;
}

int32_t cursorpixel(double v, int32_t size) { return std::clamp(static_cast<int32_t>(v), 0, size - 1); }

void undo(plat::InputHandlers& form, const Press& p) {
    switch (p.what) {
    case PadAction::jump: break;
    case PadAction::click:
        form.FormMouseUp(plat::MouseButton::left, 0, cursorpixel(cursorx, framewidth), cursorpixel(cursory, frameheight));
        break;
    case PadAction::enter:
    case PadAction::escape: {
        uint16_t key = p.what == PadAction::enter ? vkenter : vkescape;
        form.FormKeyUp(key, 0);
        break;
    }
    }
}

} // namespace

void padpressed(plat::InputHandlers& form, int32_t id, plat::PadButton button) {
    PadAction what;
    switch (button) {
    case plat::PadButton::a: what = inlevel ? PadAction::jump : PadAction::click; break;
    case plat::PadButton::b:
    case plat::PadButton::back: what = PadAction::escape; break;
    case plat::PadButton::start: what = PadAction::enter; break;
    default: return;
    }
    presses.push_back({id, button, what});
    const int32_t x = cursorpixel(cursorx, framewidth), y = cursorpixel(cursory, frameheight);
    switch (what) {
    case PadAction::jump: break;  // seen by key polling only
    case PadAction::click: form.FormMouseDown(plat::MouseButton::left, plat::ssLeft, x, y); break;
    case PadAction::enter:
    case PadAction::escape: {
        // As the keyboard's key: the key event, then the control character it types.
        uint16_t key = what == PadAction::enter ? vkenter : vkescape;
        char c = static_cast<char>(key);
        form.FormKeyDown(key, 0);
        form.FormKeyPress(c);
        break;
    }
    }
}

void padreleased(plat::InputHandlers& form, int32_t id, plat::PadButton button) {
    auto it = std::find_if(presses.begin(), presses.end(), [&](const Press& p) { return p.id == id && p.button == button; });
    if (it == presses.end())
        return;
    const Press p = *it;
    presses.erase(it);
    undo(form, p);
}

void padunplugged(plat::InputHandlers& form, int32_t id) {
    for (auto it = presses.begin(); it != presses.end();) {
        if (it->id == id) {
            const Press p = *it;
            it = presses.erase(it);
            undo(form, p);
        } else {
            ++it;
        }
    }
}

void padframe(plat::InputHandlers& form) {
    if (inlevel || !running())
        return;
    double dx = 0, dy = 0;
    for (int i = 0; i < plat::gamepadcount(); ++i) {
        const plat::PadState p = plat::padstate(i);
        const int hx = p.dpadright - p.dpadleft;
        const int hy = p.dpaddown - p.dpadup;
        const double sx = plat::sticktilt(p.leftx);
        const double sy = plat::sticktilt(p.lefty);
        // The D-pad goes at full speed; otherwise the stick, as far as it is tilted.
        const double px = hx != 0 ? hx : sx, py = hy != 0 ? hy : sy;
        if (std::abs(px) > std::abs(dx))
            dx = px;
        if (std::abs(py) > std::abs(dy))
            dy = py;
    }
    if ((dx == 0 && dy == 0) || framewidth <= 0 || frameheight <= 0)
        return;
    const int32_t oldx = cursorpixel(cursorx, framewidth), oldy = cursorpixel(cursory, frameheight);
    cursorx = std::clamp(cursorx + dx * (framewidth / crossingframes), 0.0, framewidth - 1.0);
    cursory = std::clamp(cursory + dy * (framewidth / crossingframes), 0.0, frameheight - 1.0);
    const int32_t x = cursorpixel(cursorx, framewidth), y = cursorpixel(cursory, frameheight);
    if (x == oldx && y == oldy)
        return;
    const bool clicking = std::any_of(presses.begin(), presses.end(), [](const Press& p) { return p.what == PadAction::click; });
    movingcursor = true;
    form.FormMouseMove(clicking ? plat::ssLeft : 0, x, y);
    movingcursor = false;
}

void padpointer(int32_t x, int32_t y) {
    if (movingcursor)
        return;
    cursorx = x;
    cursory = y;
}

void setpadlevel(bool level) { inlevel = level; }

bool padholds(uint8_t vk) {
    if (!running())
        return false;
    if (vk == vkcontrol || vk == vkescape) {
        const PadAction want = vk == vkcontrol ? PadAction::jump : PadAction::escape;
        return std::any_of(presses.begin(), presses.end(), [want](const Press& p) { return p.what == want; });
    }
    for (int i = 0; i < plat::gamepadcount(); ++i) {
        const plat::PadState p = plat::padstate(i);
        switch (vk) {
        case vkleft:
            if (p.dpadleft || p.leftx <= -stickpressed)
                return true;
            break;
        case vkright:
            if (p.dpadright || p.leftx >= stickpressed)
                return true;
            break;
        case vkup:
            if (p.dpadup)
                return true;
            break;
        default: break;
        }
    }
    return false;
}

void resetpad() {
    presses.clear();
    inlevel = false;
    cursorx = 0;
    cursory = 0;
}

void setpadframe(int32_t framew, int32_t frameh) {
    framewidth = framew;
    frameheight = frameh;
}
