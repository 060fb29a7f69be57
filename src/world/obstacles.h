// The obstacles: tVrell and tFan (avoid only), tQuorbin, tTrash and its thrown tPizza (squashable).
#pragma once

#include <cstdint>

#include "world/objects.h"

// Stands still; harmful, never squashable. Box: half its picture each way.
class tVrell : public tobj {
public:
    tVrell(int32_t nx, int32_t ny);
    void draw() override;
    void addstate(plat::Fnv64& h) const override;
};

// Stands still; harmful, never squashable. Box: half its picture's width, its full height.
class tFan : public tobj {
public:
    tFan(int32_t nx, int32_t ny);
    void draw() override;
    void addstate(plat::Fnv64& h) const override;
};

// Squashed by landing on it: sinks 60 px over 20 frames and lies there.
class tQuorbin : public tobj {
public:
    tQuorbin(int32_t nx, int32_t ny);
    void calc() override;
    void draw() override;
    void addstate(plat::Fnv64& h) const override;
    void kill();

    int32_t countdown = 0;
};

// Throws a pizza once every 96-frame cycle while unsquashed; squashed, it sinks 100 px.
class tTrash : public tobj {
public:
    tTrash(int32_t nx, int32_t ny);
    void calc() override;
    void draw() override;
    void addstate(plat::Fnv64& h) const override;
    void kill();

    int32_t countdown = 0;
    int32_t step = 0;
    int32_t pic = 1;
};

// Flies left 3 px a frame, spinning; squashed, it falls 80 px and keeps spinning.
class tPizza : public tobj {
public:
    tPizza(int32_t nx, int32_t ny);
    void calc() override;
    void draw() override;
    void addstate(plat::Fnv64& h) const override;
    void kill();

    int32_t countdown = 0;
};
