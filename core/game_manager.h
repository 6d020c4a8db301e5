// game_manager: the central state of the game and the heart of the workout loop. Each frame it
// turns the tap rate into the lift's playback speed, reads back where the lift stands in its cycle,
// counts a repetition at each pass through the middle of the cycle, completes sets and pays them,
// and runs stamina, boost, rage, gold rush and challenges. Leans on the tap_manager and
// incremental_logic singletons and on the Animator of the object tagged "player".
//
// Frame steps, in this order: updateAnimation, update_count_reps, update_stamina, update_boost,
// update_rage, gold_mode_update, challenge_update.
#pragma once
#include <cfloat>
#include <cstdint>
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/datetime.h"
#include "engine/event.h"
#include "engine/object.h"
#include "services/fields.h"

namespace core {

class tap_manager;

class game_manager : public engine::Component, public engine::Singleton<game_manager> {
public:
    static constexpr float BASE_XP_REWARD = 50.f;             // experience of one set
    static constexpr float BASE_XP_TARGET = 100.f;            // experience of a level at level 0, x (L*L + 1)
    static constexpr float BASE_RAGE_FILL_TIME = 199.79999f;  // seconds of tapping, empty to full
    static constexpr float BASE_RAGE_TARGET = 10.f;           // a full rage meter
    static constexpr float BASE_RAGE_DURATION = 13.f;         // seconds a full meter lasts in rage mode
    static_assert(BASE_RAGE_FILL_TIME < 199.8f, "the float just below 199.8");
    static constexpr float BOOST_DRAW_SECONDS = 3.f;    // seconds between two draws of the boost
    static constexpr float CHALLENGE_SECONDS = 30.f;    // time limit of a challenge
    static constexpr std::int32_t CHALLENGE_REPS = 10;  // repetitions that win it
    static constexpr float WIN_SCREEN_DELAY = 1.5f;     // seconds from a won challenge to its result screen
    static constexpr float CUPS_DELAY = 0.1f;           // seconds before the prize cups fly to the cash counter
    static constexpr float DOUBLED_CUPS_DELAY = 1.5f;   // the same after the rewarded video's extra cups
    static constexpr float VIDEO_PRIZE_EXTRA = 2.f;     // the rewarded video adds twice the prize
    static constexpr double RINGS_DELAY = 0.01;         // seconds from a set's end to its rings' flight
    static constexpr std::int32_t NO_UTC_OFFSET = INT32_MIN;

    // The lift's cycle, anim_time 0 to 1: at rest at the bottom up to REST_PHASE, a repetition
    // counted as it passes MID_CYCLE. Speeds are factors of the clip's own playback speed.
    static constexpr float REST_PHASE = 0.05f;
    static constexpr float SET_CLEAR_PHASE = 0.1f;  // a full set's count clears as the next cycle passes it
    static constexpr float TOP_PHASE = 0.4f;        // from here the speed is shaped for the top of the lift
    static constexpr float MID_CYCLE = 0.5f;
    static constexpr float SLOW_SPEED_MIN = 0.4f;  // a speed strictly between these two is doubled at the top
    static constexpr float SLOW_SPEED_MAX = 0.5f;
    static constexpr float SLOW_SPEED_FACTOR = 2.f;
    static constexpr float FINISH_SPEED_SCALE = 0.15f;  // past MID_CYCLE the speed becomes 0.15 x it + 1.2
    static constexpr float FINISH_SPEED_ADD = 1.2f;
    static constexpr float IDLE_CLICK_SPEED = 0.3f;    // taps per second below it: no tap in the last 2 s
    static constexpr float IDLE_FINISH_SPEED = 0.33f;  // without taps: past MID_CYCLE the lift finishes...
    static constexpr float IDLE_SINK_SPEED = -1.f;     // ...and before it sinks back
    static constexpr float EXHAUSTED_FINISH_SPEED = 2.f;
    static constexpr float EXHAUSTED_SINK_SPEED = -2.f;
    static constexpr float DEMO_SPEED = 1.f;

    // Stamina: resting (and rage) adds twice the regeneration; exhaustion ends above a tenth of the
    // maximum; the character rests at the bottom of the cycle below RESTING_CLICK_SPEED.
    static constexpr float REST_REGEN_EXTRA = 2.f;
    static constexpr float RECOVERED_SHARE = 0.1f;
    static constexpr float RESTING_CLICK_SPEED = 0.33f;  // taps per second

    // --- data model, in declaration order (FIELDS below says what is saved and dumped) ---
    float BASE_GOLD_DURATION = 13.33f;  // seconds a full gold meter lasts in a rush
    float GOLD_MODE_FILL_TIME = 900.f;  // seconds that fill the gold meter, in play or away
    // The running totals are doubles: in single precision, from 2^27 on a reward of 5 would add
    // nothing. The rewards and prices that change them keep the single precision of their formulas.
    double current_level = 0.0;  // integer part = level, fraction = progress
    double current_cash = 0.0;
    double current_gems = 0.0;              // nothing in the game changes it
    float current_rage = 0.f;               // 0 to BASE_RAGE_TARGET
    float boost_timer = 0.f;                // seconds to the next boost draw
    bool boost_mode = false;                // "locked in"
    bool rage_mode = false;                 // "berserk"
    bool gold_mode = false;                 // gold rush
    float gold_counter = 0.f;               // gold meter 0 to 1
    float gold_rep_counter = 0.f;           // repetitions in the current gold rush (whole numbers)
    std::int32_t challenges_completed = 0;  // also the loads unlocked beyond the first
    engine::ObjectRef ring_pool;            // parent of the reward rings, set by the scene
    bool challenge_mode = false;
    float challenge_timer = 0.f;  // seconds left
    std::int32_t challenge_reps = 0;
    std::int32_t challenge_load = 0;  // the load the challenge was begun at: a win credits it
    // The prize of the last win, fixed at the win and not paid yet (0: none). Saved, so that a game
    // left with the result screen open pays it at the next start.
    float challenge_prize = 0.f;
    float anim_time = 0.f;        // place in the lift cycle, 0 to 1 (exclusive)
    bool reps_cancount = false;   // armed: the cycle was seen in its first half
    std::int32_t reps_count = 0;  // repetitions in the current set
    engine::Event trigger_rep;    // once per counted repetition
    engine::Event trigger_set;    // once per completed set
    // What the rules tell the presentation: the HUD and the scene subscribe (when they are
    // created), the rules never call them, and a scene without them plays the same.
    engine::EventOf<float> cash_added;        // an amount about to join current_cash (its "+N")
    engine::EventOf<float> xp_added;          // a set's experience joined current_level
    engine::Event level_up;                   // the whole part of current_level rose
    engine::EventOf<bool> gold_mode_changed;  // a gold rush begins (true) or ends (false)
    engine::Event challenge_prize_shown;      // the prize cups of a won challenge appear
    engine::EventOf<float> prize_collected;   // the cups fly to the cash counter, seconds later
    engine::EventOf<bool> challenge_ended;    // the result card is due: won (true) or lost

    bool resting = false;
    float current_stamina = 100.f;
    bool stamina_critical = false;           // exhausted until stamina climbs above 10 % of the maximum
    engine::Ref<engine::Animator> animator;  // of the object tagged "player", found at start
    engine::DateTime close_time = engine::DateTime::never();  // local wall clock of the last frame
    // Seconds east of UTC in force at close_time, so that the time away is measured in UTC and a
    // change of offset between two runs (daylight saving, travel) credits nothing and takes nothing.
    // NO_UTC_OFFSET: unknown (a document from before it was kept), the time away is then local.
    std::int32_t close_utc_offset = NO_UTC_OFFSET;
    bool demo_mode = false;  // fixed lift speed; only the build sets it
    // What the start found, for the welcome back: seconds since the last frame of the saved game
    // (0 for a first start) and the share of the gold meter that time added (0 to 1).
    double away_seconds = 0.0;
    float offline_gold_gain = 0.f;
    // How many times the time away was measured: once at the start, and again each time the wall
    // clock ran ahead of the frames by more than AWAY_GAP_SECONDS while the game kept running (a
    // hidden page, a phone's screen off, a suspended laptop). The welcome-back card watches it.
    std::int32_t away_count = 0;
    static constexpr double AWAY_GAP_SECONDS = 2.0;

    // --- operations ---
    void trigger_tap() { use_stamina_tap(); }
    void use_stamina_tap();
    void complete_normal_set();
    void add_xp();
    void add_cash(float value);
    void spend_cash(float quant);
    void zero_reps() { reps_count = 0; }
    // The end-of-set routine: RINGS_DELAY later the rings of the set fly to the cash counter.
    engine::Routine reps_reset();
    float get_rage_percentage() const { return current_rage / BASE_RAGE_TARGET; }
    void add_rage(float value);
    void gold_mode_startend(bool gold_mode_activate);
    // Challenges: begun by the HUD after its start (and the interstitial, if one showed); the
    // result screen opens WIN_SCREEN_DELAY after a win, next frame after a loss; the prize P (ten
    // set rewards at the load of the win) is fixed at the win and paid when the screen closes: P,
    // or 2 x P then P with the rewarded video; or P at the next start if the game was left first.
    // No challenge begins while one runs or while a won prize waits (its screen open or to come).
    bool challenge_can_begin() const { return !challenge_mode && !(challenge_prize > 0.f); }
    bool challenge_begin();  // false, changing nothing, when it cannot begin
    // The load one step lighter (-1) or heavier (+1); a heavier one only once the challenge of the
    // load in use is won, never during a challenge. The counted repetitions start again only
    // when the load really changes.
    enum class LoadChange { changed, unchanged, locked };
    LoadChange change_load(int plusminus);
    engine::EventOf<int> load_set;  // after every change asked (the scene shows load `c`)
    void challenge_finish(bool success);
    engine::Routine challenge_end_screen_show(float delay, bool success);
    void challenge_end_screen_closed(bool is_rewarded);

    // --- frame steps ---
    void updateAnimation();
    void update_count_reps();
    void update_stamina();
    void update_boost();
    void update_rage();
    void gold_mode_update();
    // The countdown shown before a challenge: its clock waits and taps made meanwhile are thrown away.
    void hold_challenge_clock(bool held) { challenge_clock_held_ = held; }
    void challenge_update();

    void on_created() override { register_instance(this); }
    void on_start() override;
    void on_update() override;
    void on_destroy() override;
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

private:
    void calculate_offline_gold();
    // Credits `away` seconds to the gold meter as a start after that long does, and records it.
    void credit_away(double away);
    // The wall clock against the frames since the last frame; what ran ahead is time away.
    void credit_gap();
    std::int64_t last_wall_ms_ = 0;  // UTC of the last frame's wall clock (0: none yet)
    double last_clock_ = 0.0;        // the game clock at that frame
    void present_scene_confetti();
    bool challenge_clock_held_ = false;  // the countdown before a challenge runs (hold_challenge_clock)

    engine::Ref<tap_manager> tap_source_;  // the tap_manager subscribed to
    engine::Event::Id tap_subscription_ = 0;
    int speed_param_ = -1;  // "anim.speed" of `animator`
    bool find_player();

public:
    static constexpr const char* KIND = "game_manager";
    // Saved, in the saved document's order, then only dumped. Not saved, so back at their initial
    // values after a restart: every mode flag and timer (boost, rage, gold rush and challenge modes
    // restart switched off), gold_rep_counter, the challenge counters, resting and critical
    // stamina, the animation phase, and what the start found (away_seconds, offline_gold_gain).
    static constexpr std::tuple FIELDS{
        services::saved("reps_count", &game_manager::reps_count, 0, services::MAX_SAVED_COUNT),
        services::saved("close_time", &game_manager::close_time),
        services::saved("current_level", &game_manager::current_level, 0.0, double(services::MAX_SAVED_COUNT)),
        services::saved("current_cash", &game_manager::current_cash, 0.0, double(FLT_MAX)),
        services::saved("current_gems", &game_manager::current_gems, 0.0, double(FLT_MAX)),
        services::saved("current_rage", &game_manager::current_rage, 0.f, BASE_RAGE_TARGET),
        services::saved("gold_counter", &game_manager::gold_counter, 0.f, 1.f),
        services::saved("challenges_completed", &game_manager::challenges_completed, 0, services::MAX_SAVED_COUNT),
        services::saved("current_stamina", &game_manager::current_stamina, 0.f, FLT_MAX),
        services::saved("close_utc_offset", &game_manager::close_utc_offset),
        services::saved("challenge_prize", &game_manager::challenge_prize, 0.f, FLT_MAX),
        services::dumped("BASE_GOLD_DURATION", &game_manager::BASE_GOLD_DURATION),
        services::dumped("GOLD_MODE_FILL_TIME", &game_manager::GOLD_MODE_FILL_TIME),
        services::dumped("boost_timer", &game_manager::boost_timer),
        services::dumped("boost_mode", &game_manager::boost_mode),
        services::dumped("rage_mode", &game_manager::rage_mode),
        services::dumped("gold_mode", &game_manager::gold_mode),
        services::dumped("gold_rep_counter", &game_manager::gold_rep_counter),
        services::dumped("challenge_mode", &game_manager::challenge_mode),
        services::dumped("challenge_timer", &game_manager::challenge_timer),
        services::dumped("challenge_reps", &game_manager::challenge_reps),
        services::dumped("challenge_load", &game_manager::challenge_load),
        services::dumped("anim_time", &game_manager::anim_time),
        services::dumped("reps_cancount", &game_manager::reps_cancount),
        services::dumped("resting", &game_manager::resting),
        services::dumped("stamina_critical", &game_manager::stamina_critical),
        services::dumped("demo_mode", &game_manager::demo_mode),
        services::dumped("away_seconds", &game_manager::away_seconds),
        services::dumped("offline_gold_gain", &game_manager::offline_gold_gain),
    };
};

}  // namespace core
