// tobj's box test and moves, and tobjlist: the owning object list with passes and deferred removal.
#include "world/objects.h"

#include "display/pixels.h"

std::unique_ptr<tobjlist> objects;

bool tobj::collides(const tobj& other) const {
    // Boxes are centred on the object; halves round down, and both edges count as inside.
    const int32_t h = boxw / 2, v = boxh / 2;
    const trect a{x - h, y - v, x + h, y + v};
    const int32_t oh = other.boxw / 2, ov = other.boxh / 2;
    const trect b{other.x - oh, other.y - ov, other.x + oh, other.y + ov};
    return overlap(a, b);
}

void tobj::addstate(plat::Fnv64& h) const {
    h.addint(static_cast<uint8_t>(tobjkind::other));
    addplace(h);
}

void tobj::addplace(plat::Fnv64& h) const {
    h.addint(x);
    h.addint(y);
    h.addint(boxw);
    h.addint(boxh);
    h.addint(squashable);
    h.addint(harmful);
}

void tobj::setpos(int32_t nx, int32_t ny) {
    x = nx;
    y = ny;
}

void tobj::moveby(int32_t dx, int32_t dy) {
    x += dx;
    y += dy;
}

tobjlist::tobjlist() = default;

tobjlist::~tobjlist() { clear(); }

void tobjlist::addfirst(std::unique_ptr<tobj> o) {
    if (!o)
        return;
    auto* n = new tobjnode;
    n->next = head;
    o->node = n;
    n->obj = std::move(o);
    if (head)
        head->prev = n;
    head = n;
    if (!tail)
        tail = n;
}

void tobjlist::addlast(std::unique_ptr<tobj> o) {
    if (!o)
        return;
    auto* n = new tobjnode;
    n->prev = tail;
    o->node = n;
    n->obj = std::move(o);
    if (tail)
        tail->next = n;
    tail = n;
    if (!head)
        head = n;
}

void tobjlist::remove(tobjnode* n) {
    if (!n)
        return;
    if (n->prev)
        n->prev->next = n->next;
    else
        head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        tail = n->prev;
    delete n;  // the node's unique_ptr frees the object first
}

tobj* tobjlist::firstobj() {
    current = head;
    return current ? current->obj.get() : nullptr;
}

tobj* tobjlist::nextobj() {
    if (current)
        current = current->next;
    return current ? current->obj.get() : nullptr;
}

void tobjlist::markdead(tobj* o) {
    for (deadnode* d = deadlist.get(); d; d = d->next.get())
        if (d->obj == o)
            return;
    auto d = std::make_unique<deadnode>();
    d->obj = o;
    d->next = std::move(deadlist);
    deadlist = std::move(d);
}

void tobjlist::calcall() {
    // The successor is read only after calc returns: objects put in front meanwhile are not visited,
    // and nothing is freed during a pass.
    for (tobjnode* n = head; n; n = n->next)
        n->obj->calc();
}

void tobjlist::drawall() {
    for (tobjnode* n = head; n; n = n->next)
        n->obj->draw();
}

void tobjlist::purge() {
    while (deadlist) {
        std::unique_ptr<deadnode> d = std::move(deadlist);
        deadlist = std::move(d->next);
        remove(d->obj->node);
    }
}

void tobjlist::clear() {
    purge();
    tobjnode* n = head;
    head = tail = current = nullptr;
    while (n) {
        tobjnode* next = n->next;
        delete n;
        n = next;
    }
}

int32_t tobjlist::count() const {
    int32_t c = 0;
    for (const tobjnode* n = head; n; n = n->next)
        ++c;
    return c;
}

int32_t tobjlist::deadcount() const {
    int32_t c = 0;
    for (const deadnode* d = deadlist.get(); d; d = d->next.get())
        ++c;
    return c;
}
