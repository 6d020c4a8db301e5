// What the HUD's parts (hud_manager.cpp and the hud_*.cpp beside it) all stand on: the game's
// managers, the engine, the scene's names and the HUD's text forms. For those files only.
#pragma once
#include "ui/hud_manager.h"
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/loads.h"
#include "core/tap_manager.h"
#include "core/upgrades_manager.h"
#include "engine/easing.h"
#include "engine/engine.h"
#include "engine/follow.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "scene/scene_manager.h"
#include "services/ads_manager.h"
#include "services/analytics.h"
#include "services/save_package.h"
#include "ui/hud_text.h"
#include "ui/scene_names.h"

namespace ui {

using core::game_manager;
using core::incremental_logic;
using core::tap_manager;
using core::upgrades_manager;
using namespace hud_text;

}  // namespace ui
