// The headless dump: one JSON document with the state at the end of a run.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include "engine/engine.h"

namespace driver {

// Full path of an object: names from the scene root joined by '/', a repeated sibling name
// written as name#k (k = how many same-named siblings stand before it).
std::string full_path(const engine::GameObject* o);

nlohmann::json make_dump(engine::Engine& engine, const nlohmann::json& analytics, const nlohmann::json& ads);

}  // namespace driver
