// Rigid bodies and colliders: a thin layer over Bullet, one world per scene, made on demand.
//
// An object with a RigidBody falls and collides; with a Collider alone it is a static obstacle
// (a Collider of shape `plane` is the floor: the horizontal plane through the object). The world
// steps once a frame in fixed steps of 1/60 s (at most four a frame, the rest of a long frame is
// dropped), then writes each moving body's position and rotation back into its object.
// Code may move an object with a body at any time: the body follows at the next step, keeping its
// velocity. Bodies leave the world when their component or object is disabled, deactivated or
// destroyed, and come back (with the velocity they had) when enabled again.
// Runs with the same inputs are bit-identical.
//
// Measured with Bullet's rolling and spinning friction of 0.05: ten rings (cylinders 0.24 across
// and 0.1 thick, 0.5 kg) thrown from one spot sleep within about six seconds. Much thinner
// colliders settle far more slowly and can sink below the floor for a moment after a hard landing.
#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

class RigidBody;
class Collider;

class PhysicsWorld final : public ScenePhysics {
public:
    static constexpr float FIXED_STEP = 1.f / 60.f;  // seconds
    static constexpr int MAX_STEPS_PER_FRAME = 4;

    // The scene's world, made and installed on first use.
    static PhysicsWorld& of(Scene& scene);
    // The scene's world if it has one.
    static PhysicsWorld* find(const Scene& scene);

    PhysicsWorld();
    ~PhysicsWorld() override;

    void step(float dt) override;

    glm::vec3 gravity() const { return gravity_; }
    void set_gravity(glm::vec3 g);

    // Objects in the simulation (moving bodies and static colliders).
    int object_count() const;
    // Fixed steps run since the world was made (those passed at rest included).
    std::uint64_t steps() const { return steps_; }
    // Fixed steps passed at rest: every body asleep and nothing touched the world, so Bullet's
    // solver had nothing to do and only its broadphase kept time. On by default; off, every step
    // goes through Bullet whole (the same results, for comparison).
    std::uint64_t resting_steps() const { return resting_steps_; }
    void set_rest_when_asleep(bool on) { rest_when_asleep_ = on; }

private:
    friend class RigidBody;
    friend class Collider;
    struct Impl;
    // A component comes into play (enabled on an active object) or leaves it.
    void attach(RigidBody& body);
    void detach(RigidBody& body);
    void attach(Collider& collider);
    void detach(Collider& collider);
    void push_velocity(RigidBody& body);
    void wake(RigidBody& body);

    std::unique_ptr<Impl> impl_;
    glm::vec3 gravity_{0.f, -9.81f, 0.f};
    double pending_time_ = 0.0;
    std::uint64_t steps_ = 0;
    std::uint64_t resting_steps_ = 0;
    bool rest_when_asleep_ = true;
};

class RigidBody final : public Copyable<RigidBody> {
public:
    RigidBody() = default;
    // A copy has the same settings and starts at rest, with no force pending.
    RigidBody(const RigidBody& o)
        : Copyable(o),
          mass(o.mass),
          linear_damping(o.linear_damping),
          angular_damping(o.angular_damping),
          max_angular_velocity(o.max_angular_velocity),
          removed_(o.removed_) {}

    float mass = 1.f;            // kilograms (> 0)
    float linear_damping = 0.f;  // fraction of velocity lost per second
    float angular_damping = 0.05f;
    // Radians per second; faster spins are cut to this, so a hard kick turns a ring over a few
    // times a second rather than a few hundred.
    float max_angular_velocity = 7.f;

    // Continuous-force mode: the force acts for one fixed step (1/60 s) of the next physics step,
    // so the velocity changes by force / mass × 1/60 s; calls before a step add up. Wakes the body.
    void add_force(glm::vec3 force);  // newtons
    // The same for a torque: the spin changes by inverse inertia × torque × 1/60 s.
    void add_torque(glm::vec3 torque);  // newton metres

    // As of the last step (or as set).
    glm::vec3 velocity() const { return velocity_; }                  // metres per second
    glm::vec3 angular_velocity() const { return angular_velocity_; }  // radians per second, world axes
    void set_velocity(glm::vec3 v);
    void set_angular_velocity(glm::vec3 w);
    // Came to rest and is no longer simulated until something touches, pushes or moves it.
    bool is_sleeping() const { return sleeping_; }
    void wake_up();

    // Takes the body out of physics for good: the object then moves only when code moves it.
    // A Collider left on the object becomes a static obstacle unless it is disabled too.
    void remove();
    bool removed() const { return removed_; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsWorld;
    glm::vec3 pending_force_{0.f};
    glm::vec3 pending_torque_{0.f};
    glm::vec3 velocity_{0.f};
    glm::vec3 angular_velocity_{0.f};
    bool sleeping_ = false;
    bool removed_ = false;
};

class Collider final : public Copyable<Collider> {
public:
    enum class Shape { box, sphere, cylinder, capsule, plane };

    // Sizes are in the object's units: the object's world scale applies on top.
    Shape shape = Shape::box;
    glm::vec3 size{1.f};  // box: full extents
    float radius = 0.5f;  // sphere, cylinder, capsule
    float height = 1.f;   // cylinder, capsule: full length along the object's y axis, caps included

    float friction = 0.5f;
    float restitution = 0.f;  // 0 no bounce, 1 elastic
    // Resistance to rolling and spinning in place; without it round shapes never settle.
    float rolling_friction = 0.05f;
    float spinning_friction = 0.05f;

    // Disabling the component takes the shape out of collisions; a body on the object still falls.
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
};

}  // namespace engine
