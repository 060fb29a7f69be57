// The sound device, screen-position panning and the effect cache `sounds`.
#include "sound/sound.h"

#include <array>
#include <limits>

#include "archive/stuff.h"
#include "display/display.h"
#include "platform/audio/audio.h"
#include "platform/core/exitprocs.h"

bool soundok = false;
std::unique_ptr<tsoundlist> sounds;

namespace {

// Cooperative levels by index: normal, priority, exclusive. Our device has no such notion; the table
// only decides which levels are valid.
constexpr std::array<uint32_t, 3> cooplevels{1, 2, 3};
// Effects kept loaded at once.
constexpr int32_t cachednodes = 5;

bool soundopen = false;

} // namespace

soundrec::soundrec() = default;
soundrec::~soundrec() = default;

bool initsound(uint8_t level) {
    if (level >= cooplevels.size())
        return false;
    if (soundopen)
        return true;
    if (!plat::openaudio())
        return false;
    soundopen = true;
    return true;
}

void closesound() {
    if (!soundopen)
        return;
    plat::closeaudio();
    soundopen = false;
}

int32_t panof(int32_t x) {
    const int32_t half = backbuffer.width / 2;
    if (half <= 0)
        return 0;  // no display yet: centre
    const int64_t pan = static_cast<int64_t>(10000 / half) * (static_cast<int64_t>(x) - half);
    if (pan > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (pan < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(pan);
}

void initsoundmodule() { plat::addexitproc(closesound); }

tsoundlist::~tsoundlist() {
    while (head != nullptr)
        dropoldest();
}

void tsoundlist::playsound(const std::string& name, int32_t pan) {
    if (!soundok)
        return;
    soundrec* cached = find(name);
    if (cached != nullptr && cached->buffer && !(cached->buffer->getstatus() & plat::statusplaying)) {
        cached->buffer->setpan(pan);
        cached->buffer->play();
        return;
    }
    // Not cached, or its newest copy still sounds: load another copy so the two overlap.
    if (count() >= cachednodes)
        dropoldest();
    auto node = std::make_unique<soundrec>();
    node->name = name;
    if (!stuff || !stuff->loadwave(node->buffer, name))
        return;
    node->buffer->setpan(pan);
    node->buffer->play();
    push(node.release());
}

int32_t tsoundlist::count() const {
    int32_t n = 0;
    for (const soundrec* p = head; p != nullptr; p = p->next)
        ++n;
    return n;
}

void tsoundlist::push(soundrec* node) {
    node->next = head;
    head = node;
}

void tsoundlist::unlink(soundrec* node) {
    if (node == nullptr || head == nullptr)
        return;
    if (head == node) {
        head = node->next;
        node->next = nullptr;
        return;
    }
    for (soundrec* p = head; p->next != nullptr; p = p->next) {
        if (p->next == node) {
            p->next = node->next;
            node->next = nullptr;
            return;
        }
    }
}

void tsoundlist::dropoldest() {
    if (head == nullptr)
        return;
    soundrec* last = head;
    while (last->next != nullptr)
        last = last->next;
    unlink(last);
    delete last;  // its buffer goes with it and falls silent if it was playing
}

soundrec* tsoundlist::find(const std::string& name) const {
    for (soundrec* p = head; p != nullptr; p = p->next)
        if (p->name == name)
            return p;
    return nullptr;
}
