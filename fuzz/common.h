// What every fuzz target shares: a data directory of its own, emptied for each input, and one run
// of the whole game on it as `irontap --headless --dump` runs it (restore, frames, quit, dump).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include "driver/options.h"

namespace fuzz {

// The input as text, bytes as they are (NUL and invalid UTF-8 included).
std::string text_of(const std::uint8_t* data, std::size_t size);

// This process's data directory, emptied; made on first use, removed at exit.
const std::filesystem::path& fresh_dir();

// Writes `content` to `path` as it is, not through the game's own writer.
void put(const std::filesystem::path& path, const std::string& content);

// A headless, consented run on fresh_dir() at a fixed clock, with ads ready and no settings file.
driver::Options headless_options();

// Runs the game as --headless --frames `frames` --dump does: every frame, the quit (which saves),
// then the dump serialised as the driver writes it. The script's actions apply at their frames.
void play(const driver::Options& options, long frames, const std::string& script = "");

}  // namespace fuzz
