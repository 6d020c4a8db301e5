// Marker components of the gold-rush scenery: empty kinds the scene attaches to objects so that
// they can be told apart (gold_collider on the gold pile's pieces, gold_mode on what shows only
// during a rush). Nothing in the game looks for them.
#pragma once
#include "engine/component.h"

namespace scene {

class gold_collider final : public engine::Copyable<gold_collider> {};
class gold_mode final : public engine::Copyable<gold_mode> {};

}  // namespace scene
