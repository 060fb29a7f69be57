// Game objects and their owning list with deferred removal.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/fnv.h"

class tobj;

// The kinds of object, as a hash of the game's state tells them apart.
enum class tobjkind : uint8_t { other = 0, rider, vrell, fan, quorbin, trash, pizza };

struct tobjnode {
    std::unique_ptr<tobj> obj;  // the list's node owns its object
    tobjnode* prev = nullptr;
    tobjnode* next = nullptr;
};

class tobj {
public:
    tobj() { ++livecount; }
    tobj(const tobj&) = delete;
    tobj& operator=(const tobj&) = delete;
    virtual ~tobj() { --livecount; }

    virtual bool collides(const tobj& other) const;
    virtual void calc() {}
    virtual void draw() {}
    virtual void setpos(int32_t nx, int32_t ny);
    virtual void moveby(int32_t dx, int32_t dy);
    // Adds what this object is and where it stands to a hash of the game's state: its kind, then
    // the position, the box and the flags, then the kind's own counters. Recordings compare it.
    virtual void addstate(plat::Fnv64& h) const;

    // The part of addstate every kind shares: position, box and flags.
    void addplace(plat::Fnv64& h) const;

    tobjnode* node = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t boxw = 0;
    int32_t boxh = 0;
    bool squashable = false;
    bool harmful = false;

    // How many objects exist right now, in any list or none (leak checks).
    static int64_t live() { return livecount; }

private:
    static inline int64_t livecount = 0;
};

class tobjlist {
public:
    tobjlist();
    ~tobjlist();
    tobjlist(const tobjlist&) = delete;
    tobjlist& operator=(const tobjlist&) = delete;

    void addfirst(std::unique_ptr<tobj> o);
    void addlast(std::unique_ptr<tobj> o);
    void add(std::unique_ptr<tobj> o) { (this->*addop)(std::move(o)); }
    void remove(tobjnode* n);
    tobj* firstobj();
    tobj* nextobj();
    void markdead(tobj* o);
    void calcall();
    void drawall();
    void purge();
    void clear();

    // Number of objects in the list and of entries waiting in the dead list (tests, leak checks).
    int32_t count() const;
    int32_t deadcount() const;

    tobjnode* head = nullptr;
    tobjnode* tail = nullptr;
    tobjnode* current = nullptr;

private:
    struct deadnode {
        tobj* obj;
        std::unique_ptr<deadnode> next;
    };
    std::unique_ptr<deadnode> deadlist;
    void (tobjlist::*addop)(std::unique_ptr<tobj>) = &tobjlist::addlast;
};

// The list of live game objects, created empty by start-up.
extern std::unique_ptr<tobjlist> objects;
