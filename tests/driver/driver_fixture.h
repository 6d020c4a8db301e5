// Runs the program's command line in-process, with a fresh directory for each test.
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include "driver/headless.h"
#include "engine/files.h"
#include "ui/scene_names.h"

namespace fs = std::filesystem;

// The program's command line, parsed as main() parses it (the program's name added in front).
inline driver::ParseResult parse_args(std::vector<std::string> args) {
    args.insert(args.begin(), "irontap");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    return driver::parse_command_line(int(argv.size()), argv.data());
}

struct Driver : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("irontap-driver-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One script line: `action` at `frame`, with one text field if given.
    static std::string line(long frame, const std::string& action, const std::string& field = "",
                            const std::string& value = "") {
        nlohmann::json j{{"frame", frame}, {"action", action}};
        if (!field.empty()) j[field] = value;
        return j.dump() + "\n";
    }
    static std::string click(long frame, const std::string& target) { return line(frame, "click", "target", target); }

    // A script that taps once every `every` frames from `from` to `to` (exclusive).
    static std::string steady_taps(long from, long to, long every) {
        std::string s;
        for (long f = from; f < to; f += every) s += "{\"frame\":" + std::to_string(f) + ",\"action\":\"tap\"}\n";
        return s;
    }

    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    int run(const std::vector<std::string>& args) {
        auto parsed = parse_args(args);
        return parsed.exit_code >= 0 ? parsed.exit_code : driver::run_headless(parsed.options);
    }
    nlohmann::json read_json(const fs::path& p) { return nlohmann::json::parse(*engine::read_file(p)); }
    std::vector<std::string> base(const std::string& data, const std::string& dump) {
        return {"--headless",          "--data-dir", (dir / data).string(), "--dump",
                (dir / dump).string(), "--clock",    "2026-06-01T12:00:00", "--consented"};
    }
};
