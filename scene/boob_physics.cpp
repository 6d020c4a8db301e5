#include "scene/boob_physics.h"
#include <cmath>
#include "core/game_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object.h"

namespace scene {

void boobPhysics::on_created() {
    // FNV-1a of the bone's name and the object's id, with the run's seed: reproducible per run,
    // different per bone.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : game_object().name()) h = (h ^ c) * 1099511628211ull;
    h = (h ^ game_object().id()) * 1099511628211ull;
    random_.seed(h ^ engine().seed());
}

void boobPhysics::on_start() {
    localPos = game_object().local_position();
    frequency = frequencyBase / (2.f * breastMass + 1.f);
    auto* gm = core::game_manager::instance();
    if (!gm) {
        engine::log_warn("SCENE: boobPhysics on \"{}\" found no game_manager; it is kicked by its clips only",
                         game_object().name());
        return;
    }
    // Never removed: the spring lives as long as the scene. The handle guards a bone destroyed first.
    engine::Ref<boobPhysics> self(this);
    gm->trigger_rep.add([self] {
        if (auto* s = self.get()) s->PingRand();
    });
}

void boobPhysics::on_update() {
    // The phase follows the game clock; it is taken in double so that hours of play keep it smooth.
    const double phase = game_time() * double(frequency);
    const float s = float(std::sin(phase)), c = float(std::cos(phase));
    game_object().set_local_position(localPos + glm::vec3(1.f, 0.f, 0.f) * s * amplitudeVCurrent + glm::vec3(0.f, 0.f, 1.f) * c * amplitudeHCurrent);
    const float decay = 1.f + delta_time() / tau();
    amplitudeHCurrent /= decay;
    amplitudeVCurrent /= decay;
    if (ping) {
        ping = false;
        PingH();
    }
}

void boobPhysics::PingH() {
    rand = random_.value() > 0.5f ? -1.f : 1.f;
    amplitudeHCurrent = rand * kick_h();
}

void boobPhysics::PingV() { amplitudeVCurrent = kick_v(); }

void boobPhysics::PingRand() {
    if (random_.value() > 0.5f) PingV();
    else PingH();
}

void boobPhysics::ShakeHContinuous() { amplitudeHCurrent = rand * kick_h(); }

bool boobPhysics::on_message(std::string_view name) {
    if (name == "PingH") PingH();
    else if (name == "PingV") PingV();
    else if (name == "PingRand") PingRand();
    else if (name == "ShakeHContinuous") ShakeHContinuous();
    else return false;
    return true;
}

}  // namespace scene
