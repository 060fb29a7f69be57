// The sound device, screen-position panning and the effect cache `sounds`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class SoundBuffer;
}

// One cached effect: its buffer, the name it was requested with, and the node added before it.
struct soundrec {
    soundrec();
    ~soundrec();
    std::unique_ptr<plat::SoundBuffer> buffer;
    std::string name;
    soundrec* next = nullptr;
};

// The effect cache: a chain of at most five loaded effects, newest first.
class tsoundlist {
public:
    ~tsoundlist();
    void playsound(const std::string& name, int32_t pan);
    int32_t count() const;
    void push(soundrec* node);
    void unlink(soundrec* node);
    void dropoldest();
    soundrec* find(const std::string& name) const;

    soundrec* head = nullptr;
};

extern bool soundok;                        // the device opened at start-up
extern std::unique_ptr<tsoundlist> sounds;  // created by start-up

bool initsound(uint8_t level);
void closesound();
int32_t panof(int32_t x);

// Module start-up: registers `closesound` as an exit routine.
void initsoundmodule();
