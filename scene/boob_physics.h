// boobPhysics: a small procedural spring on a chest bone. The bone's local position swings about
// its rest position, along the parent's x (vertical kick) and z (horizontal kick), and the swing
// decays; every repetition of the workout kicks it (trigger_rep of game_manager), and the
// character's clips can kick it by name ("PingH", "PingV", "PingRand", "ShakeHContinuous").
#pragma once
#include <glm/vec3.hpp>
#include "engine/component.h"
#include "engine/random.h"

namespace scene {

class boobPhysics final : public engine::Copyable<boobPhysics> {
public:
    bool ping = false;  // a horizontal kick on the next frame step; clips may set it

    void PingH();
    void PingV();
    void PingRand();
    void ShakeHContinuous();

    // Kick sizes from the current fields (local units): amplitudeBase x (scaler x breastMass + 1).
    float kick_h() const { return amplitudeBase * (amplitudeHScaler * breastMass + 1.f); }
    float kick_v() const { return amplitudeBase * (amplitudeVScaler * breastMass + 1.f); }
    // Decay time constant, seconds.
    float tau() const { return 0.2f * breastMass + 0.5f; }

    glm::vec3 rest_position() const { return localPos; }
    float amplitude_h() const { return amplitudeHCurrent; }
    float amplitude_v() const { return amplitudeVCurrent; }
    float angular_frequency() const { return frequency; }
    float last_sign() const { return rand; }

    void on_created() override;
    void on_start() override;
    void on_update() override;
    bool on_message(std::string_view name) override;

private:
    // --- data model, in declaration order ---
    glm::vec3 localPos{0.f};        // rest position of the bone, taken at start-up
    float amplitudeHCurrent = 0.f;  // signed, along the parent's z
    float amplitudeVCurrent = 0.f;  // along the parent's x
    float frequency = 0.f;          // radians per second, set at start-up
    float breastMass = 3.f;
    float amplitudeBase = 0.005f;
    float amplitudeHScaler = 1.3f;
    float amplitudeVScaler = 1.3f;
    float frequencyBase = 80.f;
    float rand = 0.f;  // sign of the last horizontal kick; 0 before the first

    // Each spring draws from its own generator, so the springs never shift the game's sequence
    // and two bones kicked by one repetition move apart.
    engine::Random random_;
};

}  // namespace scene
