// The object list: adding at both ends, iteration, the visiting rules of a pass, deferred removal,
// and the centred box test.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "world/objects.h"

namespace {

// An object that logs its passes and can act on the list from inside them.
struct probe : tobj {
    // A null log turns logging off. The probe borrows the vector and never owns it.
    explicit probe(int id, std::vector<int>* log = nullptr) : id(id), log(log) {}
    // The destructor writes through freed, so the counter must outlive the list that owns the
    // probe. The tests declare the counter before the list, which makes the list go first.
    ~probe() override {
        if (freed)
            ++*freed;
    }
    void calc() override {
        // The id is logged before the hook runs, so the log shows the visiting order even when the
        // hook changes or walks the list.
        if (log)
            log->push_back(id);
        if (oncalc)
            oncalc(*this);
    }
    void draw() override {
        // Draws log the negated id, so one vector can tell both passes apart: 2 is an update of
        // object 2, -2 its draw. This needs ids other than 0.
        if (log)
            log->push_back(-id);
        if (ondraw)
            ondraw(*this);
    }
    int id;
    std::vector<int>* log;
    int* freed = nullptr;
    std::function<void(probe&)> oncalc, ondraw;
};

std::unique_ptr<probe> make(int id, std::vector<int>* log = nullptr, int* freed = nullptr) {
    auto p = std::make_unique<probe>(id, log);
    p->freed = freed;
    return p;
}

// Walks with the list's own cursor, so each call moves l.current and leaves it null at the end.
// The cast is unchecked: every object in the list must be a probe.
std::vector<int> ids(tobjlist& l) {
    std::vector<int> out;
    for (tobj* o = l.firstobj(); o; o = l.nextobj())
        out.push_back(static_cast<probe*>(o)->id);
    return out;
}

TEST(ObjectList, EmptyListIteratesNothing) {
    tobjlist l;
    EXPECT_EQ(l.firstobj(), nullptr);
    EXPECT_EQ(l.current, nullptr);
    EXPECT_EQ(l.nextobj(), nullptr);
    EXPECT_EQ(l.nextobj(), nullptr);
}

TEST(ObjectList, FirstAddOnEitherEndIsHeadAndTail) {
    for (bool front : {true, false}) {
        tobjlist l;
        auto p = make(1);
        // The raw pointer is taken before the move, because p is empty afterwards.
        tobj* raw = p.get();
        front ? l.addfirst(std::move(p)) : l.addlast(std::move(p));
        ASSERT_NE(l.head, nullptr);
        EXPECT_EQ(l.head, l.tail);
        EXPECT_EQ(l.head->obj.get(), raw);
        EXPECT_EQ(raw->node, l.head);
        EXPECT_EQ(l.head->prev, nullptr);
        EXPECT_EQ(l.head->next, nullptr);
    }
}

TEST(ObjectList, OrderOfAddsAndStoredAddAppends) {
    tobjlist l;
    l.addlast(make(2));
    l.addfirst(make(1));
    l.addlast(make(3));
    l.add(make(4));  // the stored operation appends
    // Null adds must leave no node behind; the ids checked below would otherwise meet an empty
    // one.
    l.addfirst(nullptr);
    l.addlast(nullptr);
    l.add(nullptr);
    EXPECT_EQ(ids(l), (std::vector<int>{1, 2, 3, 4}));
    // Links both ways and every node named by its object.
    int n = 0;
    // ids() follows the list forwards, so this walk goes backwards from the tail to check the prev
    // links too. The count of 4 shows that it got all the way to the head.
    for (tobjnode* p = l.tail; p; p = p->prev, ++n) {
        EXPECT_EQ(p->obj->node, p);
        if (p->next) {
            EXPECT_EQ(p->next->prev, p);
        }
    }
    EXPECT_EQ(n, 4);
}

TEST(ObjectList, NextobjKeepsReturningNoneAtTheEnd) {
    tobjlist l;
    l.addlast(make(1));
    EXPECT_NE(l.firstobj(), nullptr);
    EXPECT_EQ(l.nextobj(), nullptr);
    EXPECT_EQ(l.nextobj(), nullptr);
    EXPECT_EQ(l.current, nullptr);
}

TEST(ObjectList, RemoveUnlinksAndFrees) {
    int freed = 0;
    {
        tobjlist l;
        l.addlast(make(1, nullptr, &freed));
        EXPECT_EQ(l.head, l.tail);
        // Removing the only node has to clear head and tail together.
        l.remove(l.head);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(l.head, nullptr);
        EXPECT_EQ(l.tail, nullptr);
    }
    tobjlist l;
    std::vector<tobj*> o;
    for (int i = 1; i <= 3; ++i) {
        auto p = make(i, nullptr, &freed);
        o.push_back(p.get());
        l.addlast(std::move(p));
    }
    // Each entry of o dangles once its node is removed, so no entry is used again after its own
    // removal.
    l.remove(o[1]->node);  // middle
    EXPECT_EQ(ids(l), (std::vector<int>{1, 3}));
    EXPECT_EQ(l.head->next, l.tail);
    EXPECT_EQ(l.tail->prev, l.head);
    l.remove(o[0]->node);  // first
    EXPECT_EQ(ids(l), (std::vector<int>{3}));
    EXPECT_EQ(l.head->prev, nullptr);
    l.addlast(make(4, nullptr, &freed));
    l.remove(l.tail);  // last
    EXPECT_EQ(ids(l), (std::vector<int>{3}));
    EXPECT_EQ(l.tail, l.head);
    // One object from the first list plus 2, 1 and 4 from this one; object 3 is still held by the
    // list.
    EXPECT_EQ(freed, 4);
}

TEST(ObjectList, PassesVisitHeadToTail) {
    tobjlist l;
    std::vector<int> log;
    for (int i = 1; i <= 3; ++i)
        l.addlast(make(i, &log));
    l.calcall();
    l.drawall();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -1, -2, -3}));
}

TEST(ObjectList, ObjectPutInFrontDuringAPassWaitsForTheNextPass) {
    tobjlist l;
    std::vector<int> log;
    l.addlast(make(1, &log));
    auto thrower = make(2, &log);
    bool thrown = false;
    thrower->oncalc = [&](probe&) {
        // The flag limits the hook to one throw, so the second pass adds nothing more.
        if (!thrown) {
            l.addfirst(make(9, &log));
            thrown = true;
        }
    };
    l.addlast(std::move(thrower));
    l.addlast(make(3, &log));
    l.calcall();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    log.clear();
    l.calcall();
    EXPECT_EQ(log, (std::vector<int>{9, 1, 2, 3}));
}

TEST(ObjectList, MarkedTwiceIsFreedOnce) {
    int freed = 0;
    tobjlist l;
    auto p = make(1, nullptr, &freed);
    tobj* raw = p.get();
    p->oncalc = [&](probe& self) {
        l.markdead(&self);
        l.markdead(&self);
    };
    l.addlast(std::move(p));
    l.addlast(make(2, nullptr, &freed));
    l.calcall();
    // Marking from outside a pass counts as a repeat as well: after three marks the dead count is
    // still 1. The raw pointer is still valid here because only purge frees.
    l.markdead(raw);
    EXPECT_EQ(l.deadcount(), 1);
    EXPECT_EQ(freed, 0);  // nothing is freed by marking
    l.purge();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(l.deadcount(), 0);
    EXPECT_EQ(ids(l), (std::vector<int>{2}));
    // A second purge finds no marks left over, so it cannot reach the freed object again.
    l.purge();
    EXPECT_EQ(freed, 1);
}

TEST(ObjectList, MarkedDuringDrawStaysForTheNextUpdateUntilPurge) {
    int freed = 0;
    tobjlist l;
    std::vector<int> log;
    auto p = make(1, &log, &freed);
    p->ondraw = [&](probe& self) { l.markdead(&self); };
    tobj* raw = p.get();
    l.addlast(std::move(p));
    l.addlast(make(2, &log, &freed));
    l.drawall();
    // Drops the -1 and -2 of the draw pass, leaving only the update to be checked.
    log.clear();
    // Next frame: still updated and found by an iteration, then freed by purge.
    l.calcall();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(l.firstobj(), raw);
    EXPECT_EQ(freed, 0);
    l.purge();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(ids(l), (std::vector<int>{2}));
}

TEST(ObjectList, ClearWithMarkedObjectsFreesEachOnce) {
    int freed = 0;
    // Live objects are compared with a starting value, so any that exist outside this test do not
    // matter.
    const int64_t before = tobj::live();
    {
        tobjlist l;
        std::vector<tobj*> o;
        for (int i = 1; i <= 4; ++i) {
            auto p = make(i, nullptr, &freed);
            o.push_back(p.get());
            l.addlast(std::move(p));
        }
        EXPECT_EQ(tobj::live(), before + 4);
        // The marks cover both ends of the list, out of list order and with one repeat, so clear
        // has to free marked and unmarked objects once each.
        l.markdead(o[3]);
        l.markdead(o[0]);
        l.markdead(o[3]);
        // Puts the cursor on an object first; otherwise the null check on current after the clear
        // would prove nothing.
        l.firstobj();
        l.clear();
        EXPECT_EQ(freed, 4);
        EXPECT_EQ(l.head, nullptr);
        EXPECT_EQ(l.tail, nullptr);
        EXPECT_EQ(l.current, nullptr);
        EXPECT_EQ(l.deadcount(), 0);
        // The list is usable again after a clear.
        l.addlast(make(5, nullptr, &freed));
        EXPECT_EQ(ids(l), (std::vector<int>{5}));
    }
    EXPECT_EQ(freed, 5);  // the destructor clears
    EXPECT_EQ(tobj::live(), before);
}

TEST(ObjectList, IterationInsideAPassDoesNotDisturbThePass) {
    tobjlist l;
    std::vector<int> log;
    std::vector<int> seen;
    l.addlast(make(1, &log));
    auto walker = make(2, &log);
    // ids() runs the shared cursor to its end in the middle of the pass. A pass that stepped by
    // l.current would then find null and never reach object 3.
    walker->oncalc = [&](probe&) { seen = ids(l); };
    l.addlast(std::move(walker));
    l.addlast(make(3, &log));
    l.calcall();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// Positions are box centres and sizes are full widths and heights; hit is the expected answer in
// both directions.
struct boxcase {
    int32_t ax, ay, aw, ah;
    int32_t bx, by, bw, bh;
    bool hit;
};

// Boxes hit when the centre distance on both axes is at most the sum of the two half sizes. Each
// size is halved before adding: two widths of 9 give 4 + 4 = 8, so centres 9 apart miss, while
// halving the sum 18 would give 9 and a hit. At (-10, -11) with 10 × 10 boxes, x touches but y is
// one too far, so it is a miss.
TEST(ObjectBox, CentredInclusiveOverlap) {
    const boxcase cases[] = {
        // 10 × 10 boxes reach 5 either side: centres 10 apart touch at an edge.
        {0, 0, 10, 10, 10, 0, 10, 10, true},
        {0, 0, 10, 10, 11, 0, 10, 10, false},
        {0, 0, 10, 10, 0, -10, 10, 10, true},
        {0, 0, 10, 10, 0, 11, 10, 10, false},
        {0, 0, 10, 10, 10, 10, 10, 10, true},    // corners touch
        {0, 0, 10, 10, -10, -11, 10, 10, false},
        // Odd widths round down: 9 reaches 4 either side.
        {0, 0, 9, 9, 8, 0, 9, 9, true},
        {0, 0, 9, 9, 9, 0, 9, 9, false},
        // A 0 × 0 box is a point that still hits a box containing it, even at its edge.
        {5, 5, 0, 0, 0, 0, 10, 10, true},
        {6, 5, 0, 0, 0, 0, 10, 10, false},
        {3, 3, 0, 0, 3, 3, 0, 0, true},
        // One box inside another.
        {0, 0, 100, 100, 10, 10, 2, 2, true},
    };
    for (const boxcase& c : cases) {
        // Plain objects outside any list are enough, as the test needs only a position and a box.
        tobj a, b;
        a.setpos(c.ax, c.ay);
        a.boxw = c.aw;
        a.boxh = c.ah;
        b.setpos(c.bx, c.by);
        b.boxw = c.bw;
        b.boxh = c.bh;
        EXPECT_EQ(a.collides(b), c.hit) << c.ax << "," << c.ay << " " << c.aw << "x" << c.ah << " vs " << c.bx
                                        << "," << c.by << " " << c.bw << "x" << c.bh;
        // The answer must not depend on which object asks.
        EXPECT_EQ(b.collides(a), c.hit);
    }
}

} // namespace
