// A particle system: emission settings, play / stop, and a small deterministic simulation of
// its particles in world space that a renderer draws as camera-facing quads.
// Each system draws from a generator of its own (seeded from its object's name and the engine
// seed), so effects never shift the game's own random sequence.
#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>
#include "engine/material.h"
#include "engine/object.h"
#include "engine/random.h"

namespace engine {

class ParticleSystem final : public Copyable<ParticleSystem> {
public:
    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;  // metres per second
        float age;           // seconds
        float lifetime;      // seconds
        float size;          // metres across
        Color color;
    };

    // --- settings ---
    bool play_on_start = false;  // plays once before the first frame
    bool looping = true;         // emission repeats every `duration`; otherwise it stops after it
    float duration = 5.f;        // seconds per emission cycle
    float rate = 10.f;           // particles per second while emitting
    int burst_count = 0;         // particles emitted at once at the start of each cycle
    float lifetime = 1.f;        // seconds a particle lives
    float speed = 1.f;           // metres per second at emission
    float size = 0.1f;           // metres
    Color color{1.f, 1.f, 1.f, 1.f};
    float shape_radius = 0.f;            // particles start inside a sphere of this radius around the object
    glm::vec3 direction{0.f, 1.f, 0.f};  // in the object's space
    float spread = 0.3f;                 // 0: exactly along `direction`; larger: scattered about it
    float gravity = 0.f;                 // times 9.81 m/s² downwards
    int max_particles = 1000;
    // Seconds of a particle's motion that its quad is drawn along (a streak, as falling rain);
    // 0: a round dot of `size`.
    float stretch = 0.f;
    MaterialPtr material;  // a ShaderKind::particle material, or none for plain quads

    // Starts emitting; a system that is playing carries on unchanged.
    void play();
    // Stops emitting; particles alive live out their lifetime unless `clear`.
    void stop(bool clear = false);
    // From play() until stop(); a non-looping system also stops by itself once its cycle is over
    // and its last particle has died.
    bool is_playing() const { return playing_; }
    bool is_emitting() const { return emitting_; }

    const std::vector<Particle>& particles() const { return particles_; }

    // Advances the particles by `dt` seconds (the frame step does this).
    void simulate(float dt);

    void on_created() override;
    void on_start() override;
    void on_update() override;

private:
    void emit(int count);
    Random random_;
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float cycle_time_ = 0.f;
    float emit_debt_ = 0.f;  // fractional particles owed by the rate
};

}  // namespace engine
