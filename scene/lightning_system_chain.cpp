/*
 * Keeps an effect graph supplied with the world positions of a chain of objects and sends it a
 * lightning event when a timer falls due. on_start creates the event attribute and the texture
 * that carries the positions; on_update needs both the graph and the attribute. An enabled frame
 * advances the speed phase, then the scale, then the timer and its event, and writes the positions
 * last. The order counts, because the event carries the scale and the timer's step uses the phase
 * computed just before.
 */
#include "scene/lightning_system_chain.h"
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include "engine/log.h"
#include "engine/scene.h"
#include "services/game_services.h"

namespace scene {

namespace {

// Column lengths are never negative, so a mirrored axis reads as a positive scale.
glm::vec3 lossy_scale(const engine::GameObject& o) {
    const glm::mat4 m = o.world_matrix();
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

}  // namespace

// Each problem owns one bit, so a lasting failure is logged once and a later success lets it be
// logged again. Returning ok lets callers use the check as their condition.
bool LightningSystemChain::report(bool ok, Problem p, const char* what) {
    const unsigned bit = 1u << unsigned(p);
    if (ok) {
        reported_ &= ~bit;
        return true;
    }
    if (!(reported_ & bit)) {
        reported_ |= bit;
        engine::log_error("SCENE: the chain lightning on \"{}\" {}", game_object().name(), what);
    }
    return false;
}

bool LightningSystemChain::has_graph() {
    return report(bool(visualEffect), Problem::no_graph, "has no effect graph on its object");
}

void LightningSystemChain::on_start() {
    visualEffect = game_object().get_component<engine::EffectGraph>();
    if (!has_graph()) return;
    engine::EffectGraph& vfx = *visualEffect.get();
    eventAttribute = vfx.create_event_attribute();
    chainPointPositionsTexture = engine::FloatTexture::make(TEXTURE_SIZE, TEXTURE_SIZE);
    // Texels hold positions, so filtering must not blend neighbouring points.
    chainPointPositionsTexture->filter = engine::FloatTexture::Filter::point;
    chainPointPositionsTexture->mipmaps = false;
    chainPointPositionsTexture->linear_color = true;
    vfx.set_texture("ChainPositionsTextureHIDDEN", chainPointPositionsTexture);
    // This counts links, not points: 5 points give 4. The cast comes before the subtraction, so an
    // empty list gives -1 instead of wrapping round.
    vfx.set_int("ChainCountHIDDEN", std::int32_t(chainPoints.size()) - 1);
    vfx.set_float("AutoScaleHIDDEN", autoScaleValue);
    eventAttribute->set_vector3("BranchedHitPosition0", glm::vec3(0.f));
    eventAttribute->set_vector3("BranchedHitPosition1", glm::vec3(0.f));
    eventAttribute->set_vector3("BranchedHitPosition2", glm::vec3(0.f));
    eventAttribute->set_vector3("HitPosition", glm::vec3(1.f));
    ResetVFXParameters();
}

void LightningSystemChain::ResetVFXParameters() {
    howManyTimesVFXWasTriggered = 0;
    if (auto* vfx = visualEffect.get()) vfx->set_int("HowManyTimesVFXWasTriggeredHIDDEN", 0);
}

void LightningSystemChain::on_update() {
    if (!has_graph() || !eventAttribute) return;
    engine::EffectGraph& vfx = *visualEffect.get();
    if (vfxEnabled) {
        ProcessSpeedVariation();
        ProcessAutoScale();
        SpawnLightningEvent();
        // A failed write leaves the count and scale already held by the graph.
        if (write_positions()) {
            vfx.set_int("ChainCountHIDDEN", std::int32_t(chainPoints.size()) - 1);
            vfx.set_float("AutoScaleHIDDEN", autoScaleValue);
        }
    }
    vfx.set_bool("VFXEnabledHIDDEN", vfxEnabled);
    // Reduced flashing: the renderer lets each bolt rise and fall softly instead of striking.
    vfx.set_bool("SoftHIDDEN", services::game_services().choices.reduce_flashing);
}

void LightningSystemChain::ProcessSpeedVariation() {
    if (speedVariationTime > 1.f) speedVariationTime = 0.f;
    else speedVariationTime += delta_time() * speedVariationTimeSpeed;
}

void LightningSystemChain::ProcessAutoScale() {
    if (!autoScaleEnabled) {
        autoScaleValue = masterScale;
        return;
    }
    engine::GameObject* anchor = autoScaleAnchor.get();
    // Without an anchor the previous scale stays in use.
    if (!report(anchor != nullptr, Problem::no_anchor, "scales automatically but has no anchor")) return;
    const glm::vec3 s = lossy_scale(*anchor);
    // The three axes are averaged: a scale of (1, 2, 3) with a multiplier of 2 gives 4.
    autoScaleValue = autoScaleMultiply * (s.x + s.y + s.z) / 3.f;
}

void LightningSystemChain::SpawnLightningEvent() {
    if (timerCurrent >= 1.f) {
        if (!doesLoop && !canTrigger) return;  // stays due: the next arming fires at once
        const std::int32_t points = std::int32_t(chainPoints.size());
        // With fewer than two points no event is sent, yet the trigger is still used up and the
        // timer restarts.
        if (points >= 2) {
            engine::Random& rnd = scene().presentation_random();
            engine::EffectGraph& vfx = *visualEffect.get();
            engine::EventAttribute& ev = *eventAttribute;
            const std::int32_t strips = rnd.range_int(minNumberOfMainStrips, maxNumberOfMainStrips + 1);
            ev.set_int("NumberOfMainStrips", strips);
            ev.set_float("AutoScaleValue", autoScaleValue);
            ev.set_float("TrueEandom", rnd.value());
            // A probability of 0.25 needs a draw above 0.75.
            const bool arc = rnd.value() > 1.f - bonusBranchProbability;
            ev.set_bool("ArcIsPresent", arc);
            ev.set_int("howManyTimesVFXWasTriggered", howManyTimesVFXWasTriggered);
            vfx.set_int("HowManyTimesVFXWasTriggeredHIDDEN", howManyTimesVFXWasTriggered);
            // Strips beyond the first add at most two branches, and the arc adds one: 2 strips
            // with an arc give 2, 5 strips with an arc give 3.
            const std::int32_t b = (arc ? 1 : 0) + (strips < 2 ? 0 : strips == 2 ? 1 : 2);
            howManyTimesVFXWasTriggeredPerTrigger = b;
            vfx.set_int("HowManyTimesVFXWasTriggeredPerTriggerHIDDEN", b);
            vfx.set_int("TotalBranchedParticleCountHIDDEN", b * PARTICLES_PER_BRANCH);
            vfx.send_event("CreateLightning", &ev);
            // The total grows only after the event, which therefore carries the count from before
            // this strike. With 4 points and 2 branches it grows by 6.
            howManyTimesVFXWasTriggered += b * (points - 1);
        }
        canTrigger = false;
        timerCurrent = 0.f;
    }
    // At speed 2 with the curve at 1, a strike falls due about every half second.
    timerCurrent += delta_time() * speed * speedVariation.evaluate(speedVariationTime);
}

bool LightningSystemChain::write_positions() {
    const std::size_t n = chainPoints.size();
    if (!report(n <= std::size_t(MAX_POINTS), Problem::too_many_points, "has more chain points than its texture holds"))
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        engine::GameObject* p = chainPoints[i].get();
        // Earlier texels are already set by now, but apply is not reached this frame.
        if (!p) return report(false, Problem::lost_point, "has a chain point that is not an object");
        const glm::vec3 w = p->world_position();
        col = {w.x, w.y, w.z, 1.f};
        // Points fill the texture row by row, so point TEXTURE_SIZE starts the second row.
        chainPointPositionsTexture->set_pixel(int(i) % TEXTURE_SIZE, int(i) / TEXTURE_SIZE, col);
    }
    chainPointPositionsTexture->apply();
    return report(true, Problem::lost_point, "");
}

void LightningSystemChain::remap_after_copy(const engine::CopyMap& map) {
    auto follow = [&map](engine::ObjectRef& r) {
        if (auto it = map.find(r.get()); it != map.end()) r = it->second;
    };
    for (auto& p : chainPoints) follow(p);
    follow(autoScaleAnchor);
}

}  // namespace scene
