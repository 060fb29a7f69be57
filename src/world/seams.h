// The world's three outside inputs and outputs (held keys, the random generator, sound effects) as
// replaceable hooks, so tests can script keys, record random draws and listen for effects.
#pragma once

#include <cstdint>
#include <string>

namespace worldio {

using keyheldproc = bool (*)(uint8_t vk);
using randomproc = int32_t (*)(int32_t n);
using playproc = void (*)(const std::string& name, int32_t pan);

// Defaults: `keys->isdown`, `plat::random`, `sounds->playsound` (nothing when there is no cache).
extern keyheldproc keyheld;
extern randomproc random;
extern playproc play;

void restoredefaults();

} // namespace worldio
