// Bot players of the economy simulator: named strategies that play the real game through its own
// controls (the screen's tap control, and buttons pressed by path as a player presses them), deciding
// from the game state every few frames. A bot's choices come from its own seeded generator, so a run
// with the same seed is the same run.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace driver {
class GameApp;
}  // namespace driver

namespace sim {

enum class TapStyle {
    bursts,  // a few taps a second for a while, then a rest
    steady,  // as fast as the click speed counts; once exhausted, rests until stamina is full
    mash,    // as fast as the click speed counts, pausing only while exhausted
    rare,    // a short burst now and then
};

enum class BuyPolicy {
    cheapest,     // the cheapest upgrade the cash covers
    power_first,  // one row (power, unless the player says another) whenever it is affordable; the rest
                  // only when far cheaper than that row's next level
};

// A player: a set of choices. The bots are its presets; sim/player.h composes others.
struct Profile {
    std::string name;
    std::string summary;  // one line for --help
    TapStyle taps;
    BuyPolicy buys;
    bool gold_rushes;  // presses the gold button when the meter is full
    bool challenges;   // takes the challenge of the highest unlocked load and moves up after a win
    // A player who comes and goes: minutes of play, then minutes with the game closed (0: plays
    // through). The simulator's --session and --away set them for any bot.
    double session_minutes = 0.0;
    double away_minutes = 0.0;
    // A newcomer: presses only what the goal line under the repetitions names (and taps, and
    // answers the cards); the other choices above are not its own.
    bool follows_goal = false;
    // Taps a second while tapping outside the modes (0: the style's own: 3 in bursts, 4 now and
    // then, as fast as it counts when steady or mashing); with tap_rate_most above it, drawn evenly
    // between the two for each start.
    float tap_rate = 0.f;
    int first_row = 1;  // the row BuyPolicy::power_first buys first (1 to 5)
    // Sessions and absences drawn for each start, evenly between the minutes above and these (not
    // above them: fixed).
    double session_most = 0.0;
    double away_most = 0.0;
    float tap_rate_most = 0.f;
};

// The bots, in the order `--bot all` runs them.
const std::vector<Profile>& profiles();
const Profile* find_profile(std::string_view name);

struct ChallengeTry {
    double minute;  // game time at its end
    int load;
    float pace;      // taps per second the bot aimed at
    bool exhausted;  // stamina ran out during it
    int reps;
    bool won;
};

// One happening of a run, for the event log: a purchase, a set, a challenge begun, won or lost, a
// gold rush begun or paid, a quit or a return.
struct GameEvent {
    double minute = -1.0;  // of play, on the rows' clock (the frame it took effect); < 0 until stamped
    const char* kind = "";  // "purchase", "set", "challenge begun", "challenge won", "challenge lost",
                            // "gold rush begun", "gold rush paid", "quit", "return"
    std::string what;       // the upgrade row (as the menu names it) or the load (as the game shows it)
    double number = 0.0;    // the upgrade level reached, the set's count, the challenge's repetitions
    double amount = 0.0;    // the price, the prize, the pay; for a return the share of the gold meter gained
    double minutes_away = 0.0;  // a return's
};

// What a bot counted while it played, beside what the game state keeps itself.
struct Tally {
    long taps = 0;  // presses of the tap control
    long sets = 0;  // normal sets completed
    int gold_rushes = 0;
    double gold_cash = 0.0;  // paid at the end of the rushes
    int challenges_started = 0;
    long purchases = 0;
    double spent = 0.0;              // cash paid for upgrades
    double exhausted_seconds = 0.0;  // game time with stamina critical
    double last_purchase_seconds = -1.0;
    std::vector<ChallengeTry> challenges;
    std::vector<GameEvent> events;  // kept only when the bot was asked to (Bot::keep_events)
};

class Bot {
public:
    static constexpr int DECIDE_EVERY = 3;  // frames between decisions: 10 a second at 30 fps

    Bot(const Profile& profile, std::uint64_t seed);

    // Plays in this game from now on: a new start of the program on the same data directory, after
    // `played_seconds` of play. The bot keeps what it learnt and counted; what it saw on screen is
    // gone with the old game.
    void attach(driver::GameApp& game, double played_seconds);

    // The bot's input between frames, before a frame of `dt` seconds.
    void before_frame(long frame, double dt);
    // What the bot counts from the state that frame left.
    void after_frame(double dt);

    const Profile& profile() const { return profile_; }
    // Taps a second outside the modes in this start (0: the style's own).
    float start_rate() const { return start_rate_; }
    const Tally& tally() const { return tally_; }

    // The event log: kept from now on, each event stamped with the minute of the frame it took
    // effect in (stamp_events, once that frame has run).
    void keep_events() { keep_events_ = true; }
    void note(GameEvent e);
    void stamp_events(double minute);

private:
    double now() const;  // seconds of play since the first start
    void decide(double now);
    bool open(const char* panel) const;   // the panel is on screen
    bool press(const std::string& path);  // presses only a button a player could press
    bool shop();                          // one purchase in the open upgrade menu, or false
    int choose_row() const;               // 0: nothing worth buying now
    float tapping_rate(double now);       // taps per second outside the modes
    float random_between(float lo, float hi);
    void learn_from_loss();
    void follow_goal(bool exhausted, float max_rate);  // the newcomer's decision
    bool buy(int row);                                  // presses the row's buy button; counts a purchase

    driver::GameApp* game_ = nullptr;
    double played_before_ = 0.0;  // seconds of play in the earlier starts
    Profile profile_;
    std::uint64_t rng_;
    Tally tally_;

    float start_rate_ = 0.f;  // the profile's rate, or the one drawn for this start
    float rate_ = 0.f;        // taps per second until the next decision
    double tap_phase_ = 0.0;  // fraction of the next tap
    double pattern_until_ = 0.0;
    bool pattern_on_ = false;
    bool subscribed_ = false;
    bool pressed_double_ = false;   // on this result screen
    bool awaiting_result_ = false;  // a won challenge's screen opens after a delay
    double awaiting_since_ = 0.0;
    bool retry_needs_upgrade_ = false;
    bool recovering_ = false;  // resting from exhaustion up to a full bar
    // Challenge pacing: taps per second in a challenge, learnt from losses (too fast runs out of
    // stamina, too slow runs out of time); the paces tried since the last change of upgrades or load.
    float challenge_rate_ = 0.f;
    std::vector<float> paces_tried_;
    bool exhausted_in_challenge_ = false;
    int paced_load_ = -1;
    // The newcomer's errand in the panel it opened: the row to buy (0: none), the challenge to start.
    int goal_row_ = 0;
    bool goal_challenge_ = false;

    bool keep_events_ = false;
    std::size_t stamped_ = 0;  // events before this one have their minute

    // Frame-to-frame observations.
    bool was_gold_ = false;
    bool was_challenge_ = false;
    int completed_before_ = 0;
    double cash_before_ = 0.0;
};

}  // namespace sim
