#include "services/game_services.h"
#include "engine/engine.h"

namespace services {

void GameServices::attach(engine::Engine& engine) { engine.set_game_context(this); }

namespace {
// The set of an engine that no GameApp runs (a test's), and of code that runs with no engine.
GameServices& thread_set() {
    thread_local GameServices set;
    return set;
}
}  // namespace

GameServices& game_services() {
    engine::Engine* e = engine::Engine::current();
    return e ? game_services(*e) : thread_set();
}

GameServices& game_services(engine::Engine& e) {
    return e.game_context() ? *static_cast<GameServices*>(e.game_context()) : thread_set();
}

}  // namespace services
