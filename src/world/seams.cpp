// Default hooks of the world: `keys` for held keys, the platform's generator and the effect cache.
#include "world/seams.h"

#include "platform/core/random.h"
#include "sound/sound.h"
#include "world/keys.h"

namespace worldio {
namespace {
bool livekey(uint8_t vk) { return keys && keys->isdown(vk); }
int32_t platformrandom(int32_t n) { return plat::random(n); }
void cacheplay(const std::string& name, int32_t pan) {
    if (sounds)
        sounds->playsound(name, pan);
}
} // namespace

keyheldproc keyheld = livekey;
randomproc random = platformrandom;
playproc play = cacheplay;

void restoredefaults() {
    keyheld = livekey;
    random = platformrandom;
    play = cacheplay;
}

} // namespace worldio
