// The simulator's lean mode: a game that plays its rules whole and leaves out what only draws (the
// physics bodies of thrown rings and pickups, the IK and pose passes, the chest springs, particles,
// lightning, the weather's sky, light and rain, the decorations' spin, the rings' spawning swell;
// the pickups' flights keep their time and arrival without moving). The animator stays: it counts
// the repetitions.
// tests/sim/lean_test.cpp holds the rules' state to the full game's, frame by frame.
#pragma once

namespace engine {
class Scene;
}

namespace sim {

enum class Drawing {
    lean,  // what only draws is left out (the simulator's default)
    full,  // everything runs, as in a window
};

// Disables, in `scene`, every component that only draws; copies made of them later (a thrown
// ring, a pickup) stay disabled. Returns how many it disabled.
int leave_out_drawing(engine::Scene& scene);

}  // namespace sim
