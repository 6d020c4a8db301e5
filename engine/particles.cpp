/*
 * Emits particles and moves them in world space, one simulate() per frame. play() restarts the
 * cycle and fires its burst; simulate() ages, moves and removes the living before emitting, so new
 * particles first move in the next step. Playing outlasts emitting in a system that does not loop,
 * until its last particle has died.
 */
#include "engine/particles.h"
#include <algorithm>
#include <glm/geometric.hpp>
#include "engine/engine.h"

namespace engine {

void ParticleSystem::on_created() {
    // A copy of a playing system starts stopped and empty, like a fresh one.
    particles_.clear();
    playing_ = emitting_ = false;
    cycle_time_ = emit_debt_ = 0.f;
    // FNV-1a of the name, mixed with the run's seed: the same scene gives the same particles.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : game_object().name()) h = (h ^ c) * 1099511628211ull;
    random_.seed(h ^ engine().seed());
}

void ParticleSystem::on_start() {
    if (play_on_start) play();
}

void ParticleSystem::on_update() { simulate(delta_time()); }

void ParticleSystem::play() {
    if (playing_) return;
    playing_ = true;
    emitting_ = true;
    cycle_time_ = 0.f;
    emit_debt_ = 0.f;
    emit(burst_count);
}

void ParticleSystem::stop(bool clear) {
    playing_ = false;
    emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::emit(int count) {
    const GameObject& o = game_object();
    const glm::vec3 origin = o.world_position();
    glm::vec3 dir = o.world_rotation() * direction;
    float len = glm::length(dir);
    // A zero direction falls back to straight up.
    dir = len > 0.f ? dir / len : glm::vec3(0.f, 1.f, 0.f);
    for (int i = 0; i < count && int(particles_.size()) < max_particles; ++i) {
        Particle p;
        p.position = origin + random_.inside_unit_sphere() * shape_radius;
        glm::vec3 d = dir + random_.on_unit_sphere() * spread;
        float dl = glm::length(d);
        p.velocity = (dl > 1e-4f ? d / dl : dir) * speed;
        p.age = 0.f;
        p.lifetime = lifetime;
        p.size = size;
        p.color = color;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    const glm::vec3 fall(0.f, -9.81f * gravity * dt, 0.f);
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so this step's gravity already counts in the move.
        p.velocity += fall;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting_) {
        if (playing_ && particles_.empty()) playing_ = false;
        return;
    }
    cycle_time_ += dt;
    if (cycle_time_ >= duration) {
        if (!looping) {
            emitting_ = false;
            if (particles_.empty()) playing_ = false;
            return;
        }
        // Keeps the overshoot: with a duration of 5, a time of 5.25 goes on at 0.25.
        cycle_time_ = duration > 0.f ? std::fmod(cycle_time_, duration) : 0.f;
        emit(burst_count);
    }
    emit_debt_ += rate * dt;
    int n = int(emit_debt_);
    // Carries the fraction: rate 10 and dt 0.25 owe 2.5, emit 2 and keep 0.5, so the next step
    // emits 3. Particles refused by max_particles are not owed later.
    emit_debt_ -= float(n);
    emit(n);
}

}  // namespace engine
