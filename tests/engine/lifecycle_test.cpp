// The engine's contract with the game: lifecycle order, routines, events, messages, lookups.
#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <functional>
#include <string>
#include <vector>
#include "engine/engine.h"
#include "engine/event.h"
#include "engine/log.h"

using namespace engine;

namespace {

// Drives small scenes frame by frame and checks which hooks, routines, events and tasks run, in
// which order and in which frame. Most tests let components write to a journal and compare it with
// the exact expected list, so an extra call fails as surely as a missing one. The step of a
// thirtieth of a second makes waits come out in whole frames, such as 0.1 s in 3. Changes asked
// for within a frame, like destroying an object or loading a scene, are checked both before and
// after the frame that carries them out.
constexpr double DT = 1.0 / 30;

// Records every hook it sees into a shared journal.
struct Recorder : Component {
    std::vector<std::string>* journal;
    std::string name;
    Recorder(std::vector<std::string>* j, std::string n) : journal(j), name(std::move(n)) {}
    void log(const char* what) { journal->push_back(name + ":" + what); }
    void on_created() override { log("created"); }
    void on_start() override { log("start"); }
    void on_update() override { log("update"); }
    void on_disable() override { log("disable"); }
    void on_enable() override { log("enable"); }
    void on_destroy() override { log("destroy"); }
    bool on_message(std::string_view m) override {
        // Returning false leaves the journal alone, so a message with another name can be sent
        // without showing up in it.
        if (m != "ping") return false;
        log("ping");
        return true;
    }
};

struct Fixture : ::testing::Test {
    std::vector<std::string> journal;  // outlives the scene, whose teardown still reports
    Engine engine;
    Scene& scene = engine.make_test_scene();
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(DT);
    }
};

// Resumes in steps; records the frame of each step.
struct Waiter : Component {
    // Holds four entries when run() has finished: the frame it started in, then one for each of
    // the three waits.
    std::vector<long> at;
    double secs = 0;
    bool use_next_frame = false;
    Routine run() {
        at.push_back(long(engine().time().frame));
        for (int i = 0; i < 3; ++i) {
            if (use_next_frame) co_await next_frame();
            else co_await wait_seconds(secs);
            at.push_back(long(engine().time().frame));
        }
    }
};

}  // namespace

using Lifecycle = Fixture;

// Created and enable run inside add_component, which is why A has both before B is created. Start
// waits for the first frame, where both components start before either updates, and it does not
// come again in the second frame.
TEST_F(Lifecycle, HooksRunInContractOrder) {
    auto* a = scene.create("a");
    a->add_component<Recorder>(&journal, "A");
    a->add_component<Recorder>(&journal, "B");
    frames(2);
    std::vector<std::string> want = {"A:created", "A:enable", "B:created", "B:enable", "A:start",
                                     "B:start",   "A:update", "B:update",  "A:update", "B:update"};
    EXPECT_EQ(journal, want);

    journal.clear();
    a->set_active(false);
    // The object is already hidden here, so destroying it must not report disable a second time.
    // The destroy hook follows only when the frame ends.
    scene.destroy(a);
    EXPECT_TRUE(journal == (std::vector<std::string>{"A:disable", "B:disable"}));
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:disable", "B:disable", "A:destroy", "B:destroy"}));
}

TEST_F(Lifecycle, ComponentsBuiltWithTheSceneAreCreatedAfterTheBuilder) {
    // Between begin_build and end_build the created and enable hooks are held back, so a
    // component's hooks can rely on everything the builder makes, including what it makes later.
    scene.begin_build();
    scene.create("x")->add_component<Recorder>(&journal, "X");
    journal.push_back("builder-done");
    scene.end_build();
    EXPECT_EQ(journal, (std::vector<std::string>{"builder-done", "X:created", "X:enable"}));
}

// A component added to a hidden object is created at once but neither enabled nor started, however
// many frames pass. Showing the object brings enable, and the next frame start and then update.
TEST_F(Lifecycle, HiddenObjectStartsOnlyWhenShown) {
    auto* o = scene.create("o");
    o->set_active(false);
    o->add_component<Recorder>(&journal, "H");
    frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"H:created"}));
    o->set_active(true);
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"H:created", "H:enable", "H:start", "H:update"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    auto* o = scene.create("doomed");
    auto* child = scene.create("kid", o);
    // The handle refers to the child while only the parent is destroyed, so it also checks that
    // handles notice the loss of a whole subtree.
    ObjectRef ref(child);
    scene.destroy(o);
    EXPECT_EQ(scene.find("doomed"), o);  // still there within the frame
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_EQ(scene.find("doomed"), nullptr);
    EXPECT_FALSE(ref);  // the subtree went too, and the handle knows it
}

TEST_F(Lifecycle, FindByNameAndTagSeeOnlyActiveObjects) {
    auto* parent = scene.create("parent");
    auto* first = scene.create("dup", parent);
    auto* second = scene.create("dup");
    first->set_tag("player");
    struct Case {
        bool parent_active, first_active;
        GameObject* by_name;
        bool tag_found;
    };
    // In the second row the first object is itself active and only its parent is hidden, so a
    // lookup that checked just the object's own flag would return the wrong one.
    const Case cases[] = {
        {true, true, first, true},     // the earliest created wins
        {false, true, second, false},  // a hidden parent hides its children
        {true, false, second, false},
    };
    for (auto& c : cases) {
        parent->set_active(c.parent_active);
        first->set_active(c.first_active);
        EXPECT_EQ(scene.find("dup"), c.by_name);
        EXPECT_EQ(scene.find_with_tag("player") != nullptr, c.tag_found);
    }
    // A lookup must follow the new name and forget the old. With the other "dup" hidden through
    // its parent, nothing answers to that name any more.
    second->set_name("renamed");
    parent->set_active(false);
    EXPECT_EQ(scene.find("dup"), nullptr);
    EXPECT_EQ(scene.find("renamed"), second);
}

TEST_F(Lifecycle, MessageReachesTheObjectAndItsActiveDescendantsOnly) {
    auto* root = scene.create("root");
    auto* on = scene.create("on", root);
    auto* off = scene.create("off", root);
    auto* under_off = scene.create("under_off", off);
    auto* outside = scene.create("outside");
    for (auto* o : {root, on, off, under_off, outside}) o->add_component<Recorder>(&journal, o->name());
    off->set_active(false);
    // Adding the recorders and hiding a branch have filled the journal with created, enable and
    // disable entries, which are not part of what is checked.
    journal.clear();
    scene.send_message(root, "ping");
    scene.send_message(root, "unknown");
    EXPECT_EQ(journal, (std::vector<std::string>{"root:ping", "on:ping"}));
}

TEST_F(Lifecycle, SingletonIsClearedWhenItsComponentDies) {
    struct Manager : Component, Singleton<Manager> {
        void on_created() override { register_instance(this); }
    };
    auto* a = scene.create("a")->add_component<Manager>();
    auto* b_obj = scene.create("b");
    b_obj->add_component<Manager>();
    EXPECT_EQ(Manager::instance(), a);  // a second one stays unregistered
    // The instance becomes null although b's manager is still alive: the one that was refused is
    // not promoted in its place.
    scene.destroy(&a->game_object());
    frames(1);
    EXPECT_EQ(Manager::instance(), nullptr);
    scene.destroy(b_obj);
    frames(1);
}

TEST_F(Lifecycle, FrameTimeIsClampedAndTheClockCountsFrames) {
    // A whole second is cut to 0.05, so one long stall cannot move the game by a large step.
    engine.frame(1.0);
    EXPECT_FLOAT_EQ(engine.time().delta, 0.05f);
    // A fresh engine, because the long frame above has already advanced the first one's clock.
    Engine e2;
    e2.make_test_scene();
    for (int i = 0; i < 30 * 3600; ++i) e2.frame(DT);  // an hour of play does not drift
    // The first frame runs at clock 0, so 108000 frames make 107999 steps. The step goes through
    // float, as delta does; 1/30 rounded that way is off by about 1.7e-9, which over the hour adds
    // up to some 0.0002 s, far beyond the tolerance.
    EXPECT_NEAR(e2.time().clock, (30 * 3600 - 1) * double(float(DT)), 1e-9);
}

TEST_F(Lifecycle, CopyDuplicatesTheSubtreeWithItsComponents) {
    // Deriving from Copyable is what lets scene.copy duplicate the component with its value; the
    // checks at the end expect a separate component that also holds 7.
    struct Tagged : Copyable<Tagged> {
        int value = 0;
    };
    auto* tmpl = scene.create("tmpl");
    tmpl->set_local_position({1, 2, 3});
    tmpl->add_component<Tagged>()->value = 7;
    scene.create("part", tmpl)->set_active(false);
    auto* pool = scene.create("pool");
    pool->set_local_position({10, 0, 0});
    auto* c = scene.copy(tmpl, pool);
    EXPECT_EQ(c->parent(), pool);
    // The pool stands at (10, 0, 0), so keeping the world position means the copy's local position
    // becomes (-9, 2, 3).
    EXPECT_EQ(c->world_position(), glm::vec3(1, 2, 3));  // the world position is kept
    ASSERT_EQ(c->child_count(), 1);
    // The hidden part is copied with its own active flag, so it stays hidden in the copy.
    EXPECT_FALSE(c->child(0)->active_self());
    auto* t = c->get_component<Tagged>();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t, tmpl->get_component<Tagged>());
    EXPECT_EQ(t->value, 7);
}

// Kept world transforms are what a twin never asked before gives, to the bit, after each kind of
// change: the object moved, a parent or grandparent moved, turned or scaled, the same value written
// again, a reparent keeping the world or not, a detach, a copy.
TEST_F(Lifecycle, KeptWorldTransformsFollowEveryMove) {
    struct Chain {
        GameObject *root, *mid, *leaf, *other;
    };
    // Builds root, mid and leaf in a line and a separate other object. The turned root, the
    // unevenly scaled mid and the turned leaf make every level matter to the leaf's world
    // transform.
    auto build = [&](const char* prefix) {
        const std::string p = prefix;
        Chain c{scene.create(p + "root"), nullptr, nullptr, scene.create(p + "other")};
        c.mid = scene.create(p + "mid", c.root);
        c.leaf = scene.create(p + "leaf", c.mid);
        c.root->set_local_position({1.f, 2.f, 3.f});
        c.root->set_local_rotation(glm::angleAxis(0.3f, glm::normalize(glm::vec3(1.f, 2.f, 0.5f))));
        c.mid->set_local_position({0.1f, 0.7f, -0.2f});
        c.mid->set_local_scale({1.5f, 0.5f, 2.f});
        c.leaf->set_local_position({0.3f, -0.1f, 0.9f});
        c.leaf->set_local_rotation(glm::angleAxis(1.1f, glm::vec3(0.f, 0.f, 1.f)));
        c.other->set_local_position({-4.f, 0.f, 1.f});
        c.other->set_local_rotation(glm::angleAxis(-0.7f, glm::vec3(0.f, 1.f, 0.f)));
        return c;
    };
    // Compares the bytes, not the values within a tolerance: both chains go through the same
    // arithmetic, so a kept transform has no excuse for the slightest difference.
    auto bits = [](const auto& v) { return std::vector<unsigned char>((const unsigned char*)&v, (const unsigned char*)&v + sizeof v); };
    struct Change {
        const char* what;
        std::function<void(Chain&)> apply;
    };
    // Each change takes the chain as a parameter so that the very same one can be applied to both
    // twins.
    const Change changes[] = {
        {"leaf moved", [](Chain& c) { c.leaf->set_local_position({2.f, 0.f, 0.f}); }},
        {"mid turned", [](Chain& c) { c.mid->set_local_rotation(glm::angleAxis(0.4f, glm::vec3(1.f, 0.f, 0.f))); }},
        {"root scaled", [](Chain& c) { c.root->set_local_scale({2.f, 2.f, 2.f}); }},
        {"root moved", [](Chain& c) { c.root->set_local_position({0.f, -1.f, 5.f}); }},
        {"the same again", [](Chain& c) { c.mid->set_local_position(c.mid->local_position()); }},
        {"world position set", [](Chain& c) { c.mid->set_world_position({3.f, 3.f, 3.f}); }},
        {"world rotation set", [](Chain& c) { c.leaf->set_world_rotation(glm::angleAxis(0.2f, glm::vec3(0.f, 1.f, 0.f))); }},
        {"reparented, world kept", [](Chain& c) { c.mid->set_parent(c.other, true); }},
        {"reparented, local kept", [](Chain& c) { c.mid->set_parent(c.other, false); }},
        {"detached", [](Chain& c) { c.mid->set_parent(nullptr, false); }},
        {"a root put under another", [](Chain& c) { c.root->set_parent(c.other, false); }},
        {"euler angles set", [](Chain& c) { c.root->set_local_euler_angles({10.f, 20.f, 30.f}); }},
    };
    int n = 0;
    for (const Change& ch : changes) {
        const std::string k = std::to_string(n++);
        // New chains for each change keep the changes from piling up. The counter in the prefix
        // gives names such as a0root and f0root.
        Chain asked = build(("a" + k).c_str()), fresh = build(("f" + k).c_str());
        // Only this chain is asked before the change. Asking the other too would fill its kept
        // values as well, and both could then be stale in the same way and still agree.
        for (GameObject* o : {asked.root, asked.mid, asked.leaf, asked.other}) {
            o->world_position();  // kept now
            o->world_rotation();
            o->world_matrix();
        }
        ch.apply(asked);
        ch.apply(fresh);
        // The other object is left out because no change in the table moves it; it only gains
        // children.
        GameObject* pairs[][2] = {{asked.root, fresh.root}, {asked.mid, fresh.mid}, {asked.leaf, fresh.leaf}};
        for (auto& [a, f] : pairs) {
            EXPECT_EQ(bits(a->world_position()), bits(f->world_position())) << ch.what << ": " << a->name();
            EXPECT_EQ(bits(a->world_rotation()), bits(f->world_rotation())) << ch.what << ": " << a->name();
            EXPECT_EQ(bits(a->world_matrix()), bits(f->world_matrix())) << ch.what << ": " << a->name();
        }
    }
    // A copy asked at once sees its new parent's world.
    Chain c = build("copy");
    // Makes the leaf hold a world position under its old parent. If the copy took that value
    // along, it would differ from the twin's copy, whose source was never asked.
    c.leaf->world_position();
    GameObject* copy = scene.copy(c.mid, c.other);
    Chain twin = build("twin");
    GameObject* twin_copy = scene.copy(twin.mid, twin.other);
    EXPECT_EQ(bits(copy->child(0)->world_position()), bits(twin_copy->child(0)->world_position()));
}

// The frame calls only the started components that are enabled on active objects, in creation
// order, however they came to be so: between frames, or during the frame's own updates.
TEST_F(Lifecycle, UpdatesFollowEveryChangeOfEnabledActiveAndParent) {
    struct Tick : Copyable<Tick> {
        // A plain pointer and name, so a copied Tick writes to the same journal under the same
        // name; this is why the last step expects a second "Q".
        std::vector<std::string>* journal = nullptr;
        std::string name;
        std::function<void()> then;  // run once, inside this component's next update
        void on_update() override {
            journal->push_back(name);
            // The action is taken out before it is called, so it runs once. The name is written
            // first, so a component that changes the scene still shows its own update.
            if (auto f = std::exchange(then, nullptr)) f();
        }
    };
    // One is put before each Tick, so components with no update hook lie between those that have
    // one and must not disturb the order.
    struct Quiet : Component {};  // no update hook of its own
    auto* a = scene.create("a");
    auto* p = scene.create("p");
    auto* q = scene.create("q", p);
    auto* hidden = scene.create("hidden");
    hidden->set_active(false);
    auto tick = [&](GameObject* o, const char* name) {
        o->add_component<Quiet>();
        auto* t = o->add_component<Tick>();
        t->journal = &journal;
        t->name = name;
        return t;
    };
    Tick* ta = tick(a, "A");
    Tick* tb = tick(a, "B");
    Tick* tp = tick(p, "P");
    Tick* tq = tick(q, "Q");
    // Added while its object is hidden, so H has not started when the steps begin and stays absent
    // until the object is shown.
    tick(hidden, "H");
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> updates;  // in the frame after the change
    };
    // The steps build on one another, each starting from the state the last one left. After
    // "disabled", for example, B stays missing until the step that enables it again, and object a
    // stays under hidden from the step that moves it there until both are destroyed.
    const std::vector<Step> steps = {
        {"all started", [] {}, {"A", "B", "P", "Q"}},
        {"disabled", [&] { tb->set_enabled(false); }, {"A", "P", "Q"}},
        {"parent hidden", [&] { p->set_active(false); }, {"A"}},
        {"moved out from under a hidden parent", [&] { q->set_parent(nullptr); }, {"A", "Q"}},
        {"moved under a hidden object", [&] { a->set_parent(hidden); }, {"Q"}},
        {"shown: the first start, then in creation order", [&] { hidden->set_active(true); }, {"A", "Q", "H"}},
        {"enabled and shown again", [&] { tb->set_enabled(true); p->set_active(true); }, {"A", "B", "P", "Q", "H"}},
        {"an earlier one enabled during the frame waits for the next",
         [&] {
             // A comes before P in the order, so when P's update enables it the frame has already
             // passed A's place, and it is called again only from the next frame on.
             ta->set_enabled(false);
             tp->then = [&] { ta->set_enabled(true); };
         },
         {"B", "P", "Q", "H"}},
        {"a later one disabled during the frame is skipped", [&] { ta->then = [&] { tq->set_enabled(false); }; },
         {"A", "B", "P", "H"}},
        {"a later one shown during the frame runs in it",
         [&] {
             q->set_active(false);
             tq->set_enabled(true);
             // Q comes after B, so it is reached later in the same frame. It has started in an
             // earlier step and needs no new start, unlike the late component in the next step.
             tb->then = [&] { q->set_active(true); };
         },
         {"A", "B", "P", "Q", "H"}},
        {"one made during the frame starts in the next",
         [&] { tb->then = [&] { tick(scene.create("late"), "L"); }; },
         {"A", "B", "P", "Q", "H"}},
        {"the late one", [] {}, {"A", "B", "P", "Q", "H", "L"}},
        {"destroyed during the frame: still called in it", [&] { ta->then = [&] { scene.destroy(hidden); }; },
         {"A", "B", "P", "Q", "H", "L"}},
        {"gone, with what was under it", [] {}, {"P", "Q", "L"}},
        {"copied: the copy starts at once", [&] { scene.copy(q); }, {"P", "Q", "L", "Q"}},
    };
    for (const Step& s : steps) {
        s.change();
        // Drops the names of the frame before, so each comparison covers exactly one frame.
        journal.clear();
        frames(1);
        EXPECT_EQ(journal, s.updates) << s.what;
    }
}

// --- routines ---

using Routines = Fixture;

TEST_F(Routines, WaitsResumeInTheFirstFrameTheirTimeHasCome) {
    struct Case {
        double secs;
        bool next;
        std::vector<long> at;
    };
    // Started in frame 0 (inside a start hook would be the same): 0 s and next_frame mean the next
    // frame; 0.5 s at 30 fps is exactly 15 frames.
    const Case cases[] = {
        {0.0, false, {0, 1, 2, 3}},
        {0.0, true, {0, 1, 2, 3}},
        {0.5, false, {0, 15, 30, 45}},
        {0.1, false, {0, 3, 6, 9}},
    };
    for (auto& c : cases) {
        Engine e;
        Scene& s = e.make_test_scene();
        auto* w = s.create("w")->add_component<Waiter>();
        w->secs = c.secs;
        w->use_next_frame = c.next;
        // Runs frame 0 first; the frame number still reads 0 afterwards, so the routine started
        // below records 0 as its first entry.
        e.frame(DT);
        w->start_routine(w->run());
        ASSERT_EQ(w->at.size(), 1u) << "the body runs at once up to its first wait";
        // Sixty more frames reach past the longest case, which ends at frame 45.
        for (int i = 0; i < 60; ++i) e.frame(DT);
        EXPECT_EQ(w->at, c.at) << "wait " << c.secs;
    }
}

// Ends a routine in five ways while it waits for the next frame. It has two resumes still to come
// at that point, so one that survived would add entries to the list.
TEST_F(Routines, NeverResumeAfterTheirObjectOrAParentIsHiddenOrDestroyed) {
    enum class End { hide_self, hide_parent, destroy_self, destroy_parent, stop_handle };
    for (End how : {End::hide_self, End::hide_parent, End::destroy_self, End::destroy_parent, End::stop_handle}) {
        Engine e;
        Scene& s = e.make_test_scene();
        auto* parent = s.create("p");
        auto* obj = s.create("o", parent);
        auto* w = obj->add_component<Waiter>();
        w->use_next_frame = true;
        e.frame(DT);
        auto h = w->start_routine(w->run());
        e.frame(DT);
        // Two entries show that the routine did resume once and was alive before it is ended.
        ASSERT_EQ(w->at.size(), 2u);
        switch (how) {
            case End::hide_self: obj->set_active(false); break;
            case End::hide_parent: parent->set_active(false); break;
            case End::destroy_self: s.destroy(obj); break;
            case End::destroy_parent: s.destroy(parent); break;
            case End::stop_handle: w->stop_routine(h); break;
        }
        if (how == End::destroy_self || how == End::destroy_parent) {
            // Destroyed at the end of this frame; it must not have resumed in it.
            e.frame(DT);
            // The component is gone after this frame, so its list can no longer be read; the
            // scene's count of routines is checked instead, and the rest of the loop body is
            // skipped.
            EXPECT_EQ(s.routine_count(), 0u);
            continue;
        }
        e.frame(DT);
        // Hiding ends a routine for good: showing the object again must not let it go on.
        obj->set_active(true);
        parent->set_active(true);
        for (int i = 0; i < 5; ++i) e.frame(DT);
        EXPECT_EQ(w->at.size(), 2u) << int(how);
        EXPECT_EQ(s.routine_count(), 0u);
    }
}

namespace {
struct Nested : Component {
    std::vector<std::string> steps;
    Routine inner() {
        steps.push_back("inner-a");
        co_await next_frame();
        steps.push_back("inner-b");
    }
    Routine outer() {
        steps.push_back("outer-a");
        // Runs the inner routine as part of this one: outer goes on only when inner has returned.
        co_await inner();
        steps.push_back("outer-b");
        co_await wait_seconds(0.1);
        steps.push_back("outer-c");
    }
};
}  // namespace

TEST_F(Routines, AwaitingARoutineRunsItToItsEndInside) {
    auto* n = scene.create("n")->add_component<Nested>();
    frames(1);
    n->start_routine(n->outer());
    // Starting runs through both bodies up to the first wait, which lies in the inner routine.
    EXPECT_EQ(n->steps, (std::vector<std::string>{"outer-a", "inner-a"}));
    frames(1);
    // Both steps fall in one frame: returning from the inner routine costs no extra frame.
    EXPECT_EQ(n->steps, (std::vector<std::string>{"outer-a", "inner-a", "inner-b", "outer-b"}));
    // The wait of 0.1 s takes three frames, after which the outer routine ends and nothing may be
    // left in the scene.
    frames(3);
    EXPECT_EQ(n->steps.back(), "outer-c");
    EXPECT_EQ(scene.routine_count(), 0u);
}

TEST_F(Routines, RepeatingTimerFiresAtOnceThenEveryInterval) {
    struct Ticker : Component {
        std::vector<long> at;
        void on_start() override {
            // Called from the start hook in frame 0, so the first firing is recorded there, and
            // every third frame follows. Ten frames, numbered 0 to 9, show four firings.
            repeat_every(0.1, [this] { at.push_back(long(engine().time().frame)); });
        }
    };
    auto* t = scene.create("t")->add_component<Ticker>();
    frames(10);
    EXPECT_EQ(t->at, (std::vector<long>{0, 3, 6, 9}));
}

// --- events ---

TEST(Events, RaiseInSubscriptionOrderAndSkipRemovedOnes) {
    Event ev;
    std::vector<int> got;
    Event::Id second = 0;
    ev.add([&] { got.push_back(1); });
    second = ev.add([&] { got.push_back(2); });
    // Subscribing from inside a handler must not disturb the raise under way, so 9 is missing from
    // the result.
    ev.add([&] {
        got.push_back(3);
        ev.add([&] { got.push_back(9); });  // joins for the next raise
    });
    ev.remove(second);
    ev.raise();
    EXPECT_EQ(got, (std::vector<int>{1, 3}));

    Event ev2;
    std::vector<int> got2;
    // Captured by reference, because the id is known only after the second handler has been added.
    Event::Id later = 0;
    ev2.add([&] {
        ev2.remove(later);
        got2.push_back(1);
    });  // removes a later subscriber mid-raise
    later = ev2.add([&] { got2.push_back(2); });
    ev2.raise();
    // The second raise removes the same id again, which must do nothing. Each raise adds only a 1,
    // so the removed handler did not run even in the raise that removed it.
    ev2.raise();
    EXPECT_EQ(got2, (std::vector<int>{1, 1}));
    Event empty;
    empty.raise();  // nothing happens
}

// --- scene loading ---

TEST(SceneLoading, LoadsAtTheEndOfTheFrameAndKeepsMarkedObjects) {
    // Declared before the engine so that it is destroyed after it, as the kept recorder may still
    // write to it when its scene is torn down.
    std::vector<std::string> journal;
    Engine e;
    e.register_scene(0, [&](Scene& s) {
        auto* keep = s.create("keeper");
        keep->keep_on_load = true;
        keep->add_component<Recorder>(&journal, "K");
        s.create("gone");
    });
    e.register_scene(1, [&](Scene& s) { s.create("fresh"); });
    int restored = 0;
    // Counts how often a scene has been made: once for the direct load and once for the requested
    // one.
    e.on_scene_created.push_back([&](Scene&) { ++restored; });
    e.load_scene_now(0);
    e.frame(DT);
    // Only notes the request. The old scene stays whole until the frame ends, so its objects can
    // still be found on the next line.
    e.request_load_scene(1);
    EXPECT_NE(e.scene()->find("gone"), nullptr);
    e.frame(DT);
    EXPECT_EQ(e.scene()->build_index(), 1);
    EXPECT_EQ(e.scene()->find("gone"), nullptr);
    EXPECT_NE(e.scene()->find("fresh"), nullptr);
    ASSERT_NE(e.scene()->find("keeper"), nullptr);
    EXPECT_EQ(restored, 2);
    // Clears the hooks of the first scene and of the change, so a second created, enable or start
    // of the kept object in the next frame would stand out.
    journal.clear();
    e.frame(DT);
    EXPECT_EQ(journal, (std::vector<std::string>{"K:update"}));  // kept, not started again
}

TEST(TaskQueue, PostedTasksRunOnTheMainLoopInTheirFrame) {
    Engine e;
    e.make_test_scene();
    int ran = 0;
    // Joining the thread makes sure the task has been posted before the count is read. The count
    // is still 0, as the posting thread must not run the task itself.
    std::thread([&] { e.post([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 0);
    e.frame(DT);
    EXPECT_EQ(ran, 1);
}
