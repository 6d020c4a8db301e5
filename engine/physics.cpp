// The Bullet side of rigid bodies: one entry per object that has a body or a collider in play.
// Entries keep the order they came in, so the world is built the same way on every run.
#include "engine/physics.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <LinearMath/btAlignedAllocator.h>
#include <cstddef>
#include <unordered_map>
#include <vector>
#include "engine/log.h"
#include "engine/recycled.h"
#include "engine/transform.h"

namespace engine {

namespace {

// Bullet's memory comes from the recycled pools: a shape rebuilt as a ring grows, and the
// broadphase entry that goes with it, allocate nothing once the pools have grown. Set before main,
// ahead of any Bullet object; each block keeps its own size for its release.
void* bullet_alloc(std::size_t bytes) { return recycled_alloc(bytes); }
void bullet_free(void* block) { recycled_free(block); }
[[maybe_unused]] const bool bullet_memory_set = (btAlignedAllocSetCustom(bullet_alloc, bullet_free), true);

btVector3 bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

float max3(glm::vec3 v) { return std::max({v.x, v.y, v.z}); }

// Shapes need positive sizes, whatever the object's scale.
glm::vec3 shape_scale(const GameObject& o) { return glm::max(glm::abs(lossy_scale(o)), glm::vec3(1e-4f)); }

btTransform world_transform(const GameObject& o) {
    glm::vec3 p = o.world_position();
    // Bullet expects a unit quaternion, while a product of many parent rotations can drift from
    // unit length. Its constructor takes w last, glm's takes it first.
    glm::quat q = glm::normalize(o.world_rotation());
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(p));
}

// Bullet keeps a margin inside boxes and cylinders; it must stay well below the smallest side.
float margin_for(glm::vec3 half) { return std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})); }

// What a shape was built from: a new one is built when any of it changes.
struct ShapeKey {
    bool has_collider = false;
    Collider::Shape shape = Collider::Shape::box;
    glm::vec3 size{0.f};
    float radius = 0.f;
    float height = 0.f;
    glm::vec3 scale{0.f};
    float mass = 0.f;
    // Compares floats exactly, so even a tiny change of size or scale makes refresh() build a new
    // shape.
    bool operator==(const ShapeKey&) const = default;
};

}  // namespace

namespace {
struct Entry {
    GameObject* obj = nullptr;
    RigidBody* rb = nullptr;
    Collider* col = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
    ShapeKey key;
    bool dynamic = false;
    bool collides = false;
    // What the world last wrote into the object (or read from it): anything else is a move by code.
    bool synced = false;
    glm::vec3 synced_position{0.f};
    glm::quat synced_rotation{1.f, 0.f, 0.f, 0.f};
    GameObject* parent = nullptr;
};
}  // namespace

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Held by pointer, so the addresses in by_object and references to an Entry stay valid when
    // the vector grows or closes a gap.
    std::vector<std::unique_ptr<Entry>> entries;
    std::unordered_map<const GameObject*, Entry*> by_object;

    // Finds or creates. A new entry has no body until settle() runs, so each caller must set a
    // component and settle it.
    Entry& entry(GameObject& o) {
        auto it = by_object.find(&o);
        if (it != by_object.end()) return *it->second;
        entries.push_back(std::make_unique<Entry>());
        Entry* e = entries.back().get();
        e->obj = &o;
        by_object[&o] = e;
        return *e;
    }
    Entry* find(const GameObject& o) {
        auto it = by_object.find(&o);
        return it == by_object.end() ? nullptr : it->second;
    }

    ShapeKey key_of(const Entry& e) const {
        ShapeKey k;
        if (e.col) {
            k.has_collider = true;
            k.shape = e.col->shape;
            k.size = e.col->size;
            k.radius = e.col->radius;
            k.height = e.col->height;
        }
        k.scale = shape_scale(*e.obj);
        // Bullet takes mass 0 as immovable. A moving body is therefore held at 1e-4 or more, and
        // an object without a rigid body gets exactly 0.
        k.mass = e.rb ? std::max(e.rb->mass, 1e-4f) : 0.f;
        return k;
    }

    std::unique_ptr<btCollisionShape> build_shape(const ShapeKey& k, bool dynamic, bool& collides) const {
        collides = k.has_collider;
        const glm::vec3 s = k.scale;
        if (k.has_collider) switch (k.shape) {
                case Collider::Shape::box: {
                    // Bullet takes half extents: a side of 2 at scale 1.5 gives 1.5.
                    glm::vec3 half = glm::max(k.size * 0.5f * s, glm::vec3(1e-4f));
                    auto b = std::make_unique<btBoxShape>(bt(half));
                    // The margin is a fifth of the smallest half side, at most 0.04: a half side
                    // of 0.05 gets 0.01, one of 1 gets 0.04.
                    b->setMargin(margin_for(half));
                    return b;
                }
                case Collider::Shape::sphere:
                    // A sphere cannot be stretched, so the largest axis scale sets its radius.
                    return std::make_unique<btSphereShape>(std::max(k.radius * max3(s), 1e-4f));
                case Collider::Shape::cylinder: {
                    // The section stays round: the larger of the x and z scales sets the radius,
                    // and y scales only the height.
                    float r = std::max(k.radius * std::max(s.x, s.z), 1e-4f);
                    glm::vec3 half(r, std::max(k.height * 0.5f * s.y, 1e-4f), r);
                    auto c = std::make_unique<btCylinderShape>(bt(half));
                    c->setMargin(margin_for(half));
                    return c;
                }
                case Collider::Shape::capsule: {
                    float r = std::max(k.radius * std::max(s.x, s.z), 1e-4f);
                    // Bullet wants the length between the centres of the two half-spheres: height
                    // 2 and radius 0.5 give 1. A height below twice the radius gives 0, which
                    // leaves a ball.
                    return std::make_unique<btCapsuleShape>(r, std::max(k.height * s.y - 2.f * r, 0.f));
                }
                case Collider::Shape::plane:
                    // The plane passes through the object's origin, facing its own +y; the
                    // collider's sizes play no part.
                    if (!dynamic) return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.f);
                    log_error("PHYSICS: a moving body cannot have a plane collider; it will not collide");
                    break;
            }
        // No usable collider: a small ball gives the body its inertia and touches nothing.
        collides = false;
        return std::make_unique<btSphereShape>(0.05f * max3(s));
    }

    // Runs on each refresh(), so edits to friction, restitution or damping take effect at the next
    // step without a new shape.
    void apply_material(Entry& e) {
        btRigidBody& b = *e.body;
        if (const Collider* c = e.col) {
            b.setFriction(c->friction);
            b.setRestitution(c->restitution);
            b.setRollingFriction(c->rolling_friction);
            b.setSpinningFriction(c->spinning_friction);
        }
        if (e.rb) b.setDamping(e.rb->linear_damping, e.rb->angular_damping);
    }

    void add_to_world(Entry& e) {
        // Group and mask 0 match no other body: it still falls and moves but makes no contacts.
        if (e.collides) world.addRigidBody(e.body.get());
        else world.addRigidBody(e.body.get(), 0, 0);
    }

    void create_body(Entry& e) {
        // Having a rigid body is what makes an object move; a collider alone becomes a static
        // obstacle.
        e.dynamic = e.rb != nullptr;
        e.key = key_of(e);
        e.shape = build_shape(e.key, e.dynamic, e.collides);
        btVector3 inertia(0, 0, 0);
        if (e.dynamic) e.shape->calculateLocalInertia(e.key.mass, inertia);
        // No motion state is passed, so Bullet does not report poses by itself; follow_object()
        // and write_back() copy them in each direction.
        btRigidBody::btRigidBodyConstructionInfo info(e.key.mass, nullptr, e.shape.get(), inertia);
        info.m_startWorldTransform = world_transform(*e.obj);
        e.body = std::make_unique<btRigidBody>(info);
        apply_material(e);
        if (e.dynamic) {
            // Takes over velocities that were set on the component while it had no body.
            e.body->setLinearVelocity(bt(e.rb->velocity_));
            e.body->setAngularVelocity(bt(e.rb->angular_velocity_));
        }
        add_to_world(e);
        // Makes the next step place the body from the object again, whatever moved in between.
        e.synced = false;
    }

    void destroy_body(Entry& e) {
        if (!e.body) return;
        // The world holds a raw pointer to the body, so it must let go before the body is freed.
        world.removeRigidBody(e.body.get());
        // Whatever rested on an obstacle that goes must fall; Bullet would leave it asleep.
        if (!e.dynamic && e.collides) wake_all();
        e.body.reset();
        e.shape.reset();
    }

    void wake_all() {
        for (auto& other : entries)
            if (other->dynamic && other->body) other->body->activate(true);
    }

    // Brings the body in line with its components' settings and the object's scale.
    void refresh(Entry& e) {
        ShapeKey k = key_of(e);
        if (!(k == e.key)) {
            // When only the mass differs, mass and inertia are updated in place and the body stays
            // in the world with its contacts.
            if (k.mass != e.key.mass && k.has_collider == e.key.has_collider && k.shape == e.key.shape &&
                k.size == e.key.size && k.radius == e.key.radius && k.height == e.key.height &&
                k.scale == e.key.scale) {
                btVector3 inertia(0, 0, 0);
                e.shape->calculateLocalInertia(k.mass, inertia);
                e.body->setMassProps(k.mass, inertia);
                e.body->updateInertiaTensor();
            } else {
                // Re-adding clears the contacts that still refer to the old shape.
                world.removeRigidBody(e.body.get());
                auto shape = build_shape(k, e.dynamic, e.collides);
                e.body->setCollisionShape(shape.get());
                // The old shape is freed only here, after the body has been pointed at the new
                // one.
                e.shape = std::move(shape);
                if (e.dynamic) {
                    // Inertia depends on the shape as well as the mass, so it is worked out again
                    // from the new shape.
                    btVector3 inertia(0, 0, 0);
                    e.shape->calculateLocalInertia(k.mass, inertia);
                    e.body->setMassProps(k.mass, inertia);
                    e.body->updateInertiaTensor();
                }
                add_to_world(e);
                // A sleeping body would not react to its own new shape, nor would bodies resting
                // on an obstacle that has shrunk or grown.
                if (e.dynamic) e.body->activate(true);
                else wake_all();
            }
            e.key = k;
        }
        apply_material(e);
    }

    void limit_spin() {
        for (auto& e : entries) {
            if (!e->dynamic || !e->body->isActive()) continue;
            const float max = std::max(e->rb->max_angular_velocity, 0.f);
            btVector3 w = e->body->getAngularVelocity();
            const float len = w.length();
            // Scales the vector and keeps its axis: a spin of 14 with a limit of 7 is halved. As
            // the limit is at least 0, a length above it is never 0 when divided by.
            if (len > max) e->body->setAngularVelocity(w * (max / len));
        }
    }

    // Every moving body asleep (also true with none): a step would change nothing but the time.
    bool all_asleep() const {
        for (auto& e : entries)
            if (e->dynamic && e->body && e->body->getActivationState() != ISLAND_SLEEPING) return false;
        return true;
    }

    // A step of a world where everything sleeps, with Bullet's solver left out: what such a step
    // still changes is done as Bullet does it, in its order (the sleeping bodies' predicted
    // poses, then the bounding boxes and the broadphase, whose tree reorganises itself a little
    // at each step), so that the steps after the world wakes give what they always gave.
    // A sleeping body's velocities are zero and its pose stays put, so once predicted at rest its
    // prediction stays what it is until a real step (anything that moves or wakes a body wakes
    // the world, and the next step is a real one).
    bool predicted_at_rest = false;
    void resting_step() {
        if (!predicted_at_rest)
            for (auto& e : entries) {
                if (!e->dynamic || !e->body) continue;
                btRigidBody& b = *e->body;
                b.applyDamping(FIXED_STEP);
                b.predictIntegratedTransform(FIXED_STEP, b.getInterpolationWorldTransform());
            }
        predicted_at_rest = true;
        world.performDiscreteCollisionDetection();
    }

    void remember_transform(Entry& e) {
        e.synced_position = e.obj->local_position();
        e.synced_rotation = e.obj->local_rotation();
        e.parent = e.obj->parent();
        e.synced = true;
    }

    // Follows the object where code has moved it since the last step.
    void follow_object(Entry& e) {
        const GameObject& o = *e.obj;
        if (e.synced && o.local_position() == e.synced_position && o.local_rotation() == e.synced_rotation &&
            o.parent() == e.parent)
            return;
        btTransform t = world_transform(o);
        e.body->setWorldTransform(t);
        e.body->setInterpolationWorldTransform(t);
        if (e.dynamic) {
            e.body->updateInertiaTensor();
            e.body->activate(true);
        } else {
            world.updateSingleAabb(e.body.get());
        }
        remember_transform(e);
    }

    // What set_world_position and set_world_rotation work out from a parent, kept while the
    // poses are written back: the bodies under one parent (the rings in their pool) share it.
    // Only for a parent that nothing in this pass moves (no moving body on it or above it).
    struct ParentInverse {
        const GameObject* parent;
        glm::mat4 matrix;  // inverse of the parent's world matrix
        glm::quat rotation;  // inverse of its world rotation
    };
    std::vector<ParentInverse> parent_inverses;  // emptied at each pass, kept for its storage
    const ParentInverse* parent_inverse(const GameObject* parent) {
        for (auto& pi : parent_inverses)
            if (pi.parent == parent) return &pi;
        for (const GameObject* up = parent; up; up = up->parent())
            if (const Entry* e = find(*up); e && e->dynamic) return nullptr;
        parent_inverses.push_back({parent, glm::inverse(parent->world_matrix()), glm::inverse(parent->world_rotation())});
        return &parent_inverses.back();
    }

    // After the steps: moving bodies write their pose back; the components learn their motion.
    void write_back(Entry& e) {
        if (!e.dynamic) return;
        btRigidBody& b = *e.body;
        RigidBody& rb = *e.rb;
        rb.sleeping_ = b.getActivationState() == ISLAND_SLEEPING;
        rb.velocity_ = gl(b.getLinearVelocity());
        rb.angular_velocity_ = gl(b.getAngularVelocity());
        if (rb.sleeping_ && e.synced) return;
        const btTransform& t = b.getWorldTransform();
        btQuaternion q = t.getRotation();
        const glm::vec3 p = gl(t.getOrigin());
        const glm::quat r(q.w(), q.x(), q.y(), q.z());
        if (const ParentInverse* pi = e.obj->parent() ? parent_inverse(e.obj->parent()) : nullptr) {
            // The same arithmetic as the object's own setters, with the parent's part done once.
            e.obj->set_local_position(glm::vec3(pi->matrix * glm::vec4(p, 1.f)));
            e.obj->set_local_rotation(pi->rotation * r);
        } else {
            e.obj->set_world_position(p);
            e.obj->set_world_rotation(r);
        }
        remember_transform(e);
    }

    // Each change of components settles at once what the object is: a moving body, a static
    // obstacle, or nothing (then its entry goes).
    void settle(Entry& e) {
        const bool want_dynamic = e.rb != nullptr;
        if (!e.rb && !e.col) {
            destroy_body(e);
            // The order matters: the map key is read from the entry, and the erase below frees the
            // entry, so e must not be used after it. Callers must not use it after settle()
            // either.
            by_object.erase(e.obj);
            std::erase_if(entries, [&](const std::unique_ptr<Entry>& p) { return p.get() == &e; });
            return;
        }
        // Bullet treats static and moving bodies differently, so a change between them needs a new
        // body. Otherwise refresh() is enough: a collider added to a moving body swaps the shape
        // and keeps its motion.
        if (!e.body || e.dynamic != want_dynamic) {
            destroy_body(e);
            create_body(e);
            return;
        }
        refresh(e);
    }
};

PhysicsWorld& PhysicsWorld::of(Scene& scene) {
    // The world is made when a component first needs it and then belongs to the scene; find()
    // never creates one.
    if (auto* w = find(scene)) return *w;
    auto w = std::make_unique<PhysicsWorld>();
    PhysicsWorld* raw = w.get();
    scene.set_physics(std::move(w));
    return *raw;
}

PhysicsWorld* PhysicsWorld::find(const Scene& scene) { return dynamic_cast<PhysicsWorld*>(scene.physics()); }

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { impl_->world.setGravity(bt(gravity_)); }

PhysicsWorld::~PhysicsWorld() {
    // The bodies must leave the world while it still exists; the members are destroyed only after
    // this body has run.
    for (auto& e : impl_->entries) impl_->destroy_body(*e);
}

void PhysicsWorld::set_gravity(glm::vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(bt(g));
    for (auto& e : impl_->entries)
        if (e->dynamic) {
            // Bullet's own setGravity passes the value on only to bodies that are awake, so
            // sleeping ones are given it here and woken.
            e->body->setGravity(bt(g));
            e->body->activate(true);
        }
}

int PhysicsWorld::object_count() const { return int(impl_->entries.size()); }

void PhysicsWorld::attach(RigidBody& body) {
    Entry& e = impl_->entry(body.game_object());
    // On an object that had only a collider, settle() now replaces the static obstacle with a
    // moving body.
    e.rb = &body;
    impl_->settle(e);
}

void PhysicsWorld::detach(RigidBody& body) {
    Entry* e = impl_->find(body.game_object());
    // Only the component the entry currently points to may clear it; a late or repeated detach
    // does nothing.
    if (!e || e->rb != &body) return;
    e->rb = nullptr;
    // Forces gathered but not yet applied are dropped, so they do not strike when the body is
    // attached again.
    body.pending_force_ = body.pending_torque_ = glm::vec3(0.f);
    impl_->settle(*e);
}

void PhysicsWorld::attach(Collider& collider) {
    Entry& e = impl_->entry(collider.game_object());
    e.col = &collider;
    impl_->settle(e);
}

void PhysicsWorld::detach(Collider& collider) {
    Entry* e = impl_->find(collider.game_object());
    if (!e || e->col != &collider) return;
    e->col = nullptr;
    // If a rigid body remains, it goes on moving without contacts; otherwise the entry goes.
    impl_->settle(*e);
}

void PhysicsWorld::push_velocity(RigidBody& body) {
    Entry* e = impl_->find(body.game_object());
    // Without an attached body the velocity just stays in the component, and create_body() picks
    // it up later.
    if (!e || e->rb != &body || !e->body) return;
    e->body->setLinearVelocity(bt(body.velocity_));
    e->body->setAngularVelocity(bt(body.angular_velocity_));
    e->body->activate(true);
    // Set by hand because write_back() would correct it only after the next step that runs.
    body.sleeping_ = false;
}

void PhysicsWorld::wake(RigidBody& body) {
    Entry* e = impl_->find(body.game_object());
    if (!e || e->rb != &body || !e->body) return;
    e->body->activate(true);
    body.sleeping_ = false;
}

void PhysicsWorld::step(float dt) {
    pending_time_ += double(dt);
    int n = int(pending_time_ / double(FIXED_STEP) + 1e-6);
    pending_time_ -= double(n) * double(FIXED_STEP);
    if (n > MAX_STEPS_PER_FRAME) {
        n = MAX_STEPS_PER_FRAME;
        pending_time_ = 0.0;  // a stalled frame does not leave a backlog
    }
    if (pending_time_ < 0.0) pending_time_ = 0.0;
    if (n == 0) return;

    Impl& im = *impl_;
    for (auto& e : im.entries) {
        im.refresh(*e);
        im.follow_object(*e);
    }
    // Forces of this frame act as impulses over the first fixed step: the same change of
    // velocity as a force held for that step, and nothing is lost in frames without a step.
    for (auto& e : im.entries) {
        if (!e->dynamic) continue;
        RigidBody& rb = *e->rb;
        if (rb.pending_force_ == glm::vec3(0.f) && rb.pending_torque_ == glm::vec3(0.f)) continue;
        e->body->activate(true);
        e->body->applyCentralImpulse(bt(rb.pending_force_ * FIXED_STEP));
        e->body->applyTorqueImpulse(bt(rb.pending_torque_ * FIXED_STEP));
        rb.pending_force_ = rb.pending_torque_ = glm::vec3(0.f);
    }
    const bool resting = rest_when_asleep_ && im.all_asleep();
    for (int i = 0; i < n; ++i) {
        ++steps_;
        if (resting) {
            im.resting_step();
            ++resting_steps_;
            continue;
        }
        im.limit_spin();
        // maxSubSteps 0: exactly one step of FIXED_STEP, no interpolation left over.
        im.world.stepSimulation(FIXED_STEP, 0);
        im.predicted_at_rest = false;
    }
    im.limit_spin();
    im.parent_inverses.clear();
    for (auto& e : im.entries) im.write_back(*e);
}

// --- components ---

void RigidBody::add_force(glm::vec3 force) { pending_force_ += force; }
void RigidBody::add_torque(glm::vec3 torque) { pending_torque_ += torque; }

void RigidBody::set_velocity(glm::vec3 v) {
    // Stored first, since push_velocity() reads both velocities from the component; setting one
    // thus sends the other again unchanged.
    velocity_ = v;
    if (auto* w = PhysicsWorld::find(scene())) w->push_velocity(*this);
}

void RigidBody::set_angular_velocity(glm::vec3 v) {
    angular_velocity_ = v;
    if (auto* w = PhysicsWorld::find(scene())) w->push_velocity(*this);
}

void RigidBody::wake_up() {
    if (auto* w = PhysicsWorld::find(scene())) w->wake(*this);
}

void RigidBody::remove() {
    if (removed_) return;
    // Permanent: on_enable() checks the flag, so enabling the component again does not bring the
    // body back. A collider on the same object stays as a static obstacle.
    removed_ = true;
    if (auto* w = PhysicsWorld::find(scene())) w->detach(*this);
    pending_force_ = pending_torque_ = glm::vec3(0.f);
    velocity_ = angular_velocity_ = glm::vec3(0.f);
}

void RigidBody::on_enable() {
    if (!removed_) PhysicsWorld::of(scene()).attach(*this);
}
void RigidBody::on_disable() {
    // Uses find() rather than of(), so switching off does not create a world just to leave it.
    if (auto* w = PhysicsWorld::find(scene())) w->detach(*this);
}
// May follow an on_disable() that has already detached; the second detach finds no entry pointing
// to this component and returns.
void RigidBody::on_destroy() { on_disable(); }

// Whether this gives an obstacle or a moving body's shape depends on the rigid body in the entry,
// so the two components may be enabled in either order.
void Collider::on_enable() { PhysicsWorld::of(scene()).attach(*this); }
void Collider::on_disable() {
    if (auto* w = PhysicsWorld::find(scene())) w->detach(*this);
}
void Collider::on_destroy() { on_disable(); }

}  // namespace engine
