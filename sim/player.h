// Players composed of choices: a preset (one of the bots) with some of its choices changed, given
// on the command line ("casual,challenges=yes") or in a JSON file ({"preset": "casual",
// "challenges": "yes"}), read by the game's strict reader of outside files.
//
//   taps=bursts|steady|mash|rare     how it taps outside the modes
//   rate=N or A..B                   taps a second while it taps (0: the style's own; A..B, above 0:
//                                    drawn evenly for each start from the bot's own generator, which
//                                    a fixed rate leaves untouched); the click speed caps it
//   buys=cheapest|ROW-first          ROW: power, stamina, recovery, multiplier, probability
//   challenges=yes|no                takes every challenge offered, moving up a load after each win
//   gold=yes|no                      starts a gold rush as soon as the meter is full
//   session=M or A..B, away=M or A..B  minutes of play, then minutes closed (drawn for each start)
#pragma once
#include <string>
#include "sim/bot.h"

namespace sim {

// The player `spec` names: a preset's name, a preset with choices after commas, or a .json file.
// On failure, `error` says what is wrong (and nothing runs).
bool compose_player(const std::string& spec, Profile& out, std::string& error);

// What --list-players prints: the choices and the presets with theirs.
std::string players_text();

}  // namespace sim
