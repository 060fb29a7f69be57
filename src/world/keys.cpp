// Key polling: `keys`, the one TKey, and the input module's start-up and release.
#include "world/keys.h"

#include "platform/core/exitprocs.h"
#include "platform/input/keyboard.h"

TKey* keys = nullptr;
bool (*keypoll)(uint8_t vk) = nullptr;

bool TKey::isdown(uint8_t key) const { return keypoll != nullptr ? keypoll(key) : plat::keyisdown(key); }

namespace {
void releasekeys() {
    delete keys;
    keys = nullptr;
}
} // namespace

void initinputmodule() {
    plat::addexitproc(releasekeys);
    keys = new TKey;
}
