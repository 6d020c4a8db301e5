// The headless dump: one JSON document with the state at the end of a run.
#pragma once
#include <nlohmann/json.hpp>
#include "engine/engine.h"

namespace driver {

nlohmann::json make_dump(engine::Engine& engine, const nlohmann::json& analytics, const nlohmann::json& ads);

}  // namespace driver
