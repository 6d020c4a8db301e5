// LightningSystemChain: feeds a lightning effect graph on the same object. Every frame it writes
// the world positions of its chain of points into a 16 x 16 float texture; when its strike clock
// is due it fires "CreateLightning" with the strike's main strips and extra arc, either on its
// own (doesLoop) or once per manual_trigger(). One payload and one texture serve every strike.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "engine/component.h"
#include "engine/curve.h"
#include "engine/effect_graph.h"
#include "engine/material.h"
#include "engine/object.h"
#include "engine/texture.h"

namespace scene {

class LightningSystemChain final : public engine::Copyable<LightningSystemChain> {
public:
    static constexpr int TEXTURE_SIZE = 16;
    static constexpr int MAX_POINTS = TEXTURE_SIZE * TEXTURE_SIZE;
    static constexpr int PARTICLES_PER_BRANCH = 50;

    // --- settings, set by the scene ---
    bool doesLoop = true;  // strike whenever the clock allows; else when armed
    bool vfxEnabled = true;
    std::vector<engine::ObjectRef> chainPoints;  // in order; at most MAX_POINTS
    float masterScale = 1.f;
    bool autoScaleEnabled = false;
    engine::ObjectRef autoScaleAnchor;  // its world scale sets the scale when enabled
    float autoScaleMultiply = 1.f;
    std::int32_t minNumberOfMainStrips = 1;  // 1 to 3
    std::int32_t maxNumberOfMainStrips = 1;  // 1 to 3
    float bonusBranchProbability = 0.f;      // 0 to 1: chance of the extra arc
    float speed = 10.f;                      // strikes a second at a curve value of 1
    engine::FloatCurve speedVariation;       // multiplier on `speed` over the variation cycle
    float speedVariationTime = 0.f;          // 0 to just above 1
    float speedVariationTimeSpeed = 0.5f;    // cycles a second

    // Arms one strike, fired at the first frame step at which the clock is due.
    void manual_trigger() { canTrigger = true; }
    void ResetVFXParameters();
    void ProcessSpeedVariation();
    void ProcessAutoScale();
    void SpawnLightningEvent();

    void on_start() override;
    void on_update() override;
    void on_disable() override { ResetVFXParameters(); }
    // A copied effect's points and anchor inside the copied subtree follow the copy.
    void remap_after_copy(const engine::CopyMap& map) override;

    // Read-only views for the scene's tools and tests.
    const std::shared_ptr<engine::FloatTexture>& positions_texture() const { return chainPointPositionsTexture; }
    std::int32_t triggered_total() const { return howManyTimesVFXWasTriggered; }
    std::int32_t branches_last_strike() const { return howManyTimesVFXWasTriggeredPerTrigger; }
    bool armed() const { return canTrigger; }
    float strike_clock() const { return timerCurrent; }

private:
    // Writes every point's world position into its pixel and marks the texture for upload.
    bool write_positions();
    bool has_graph();
    // Logs a problem once, until it clears; returns `ok`.
    enum class Problem { no_graph, no_anchor, too_many_points, lost_point };
    bool report(bool ok, Problem p, const char* what);

    std::shared_ptr<engine::FloatTexture> chainPointPositionsTexture;
    engine::Ref<engine::EffectGraph> visualEffect;
    std::shared_ptr<engine::EventAttribute> eventAttribute;
    float timerCurrent = 0.f;
    float autoScaleValue = 1.f;
    engine::Color col{1.f, 1.f, 1.f, 1.f};
    std::int32_t howManyTimesVFXWasTriggered = 1;  // 0 from start-up on
    std::int32_t howManyTimesVFXWasTriggeredPerTrigger = 0;
    bool canTrigger = false;
    unsigned reported_ = 0;  // Problems logged that have not cleared since, one bit each
};

}  // namespace scene
