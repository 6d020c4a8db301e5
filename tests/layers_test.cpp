// The layers of the tree, held against every #include: a folder may include its own headers and
// those of the layers below it (docs/ARCHITECTURE.md), never one above. A new folder has to be
// placed in this table before it builds into the suite.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// These four folders form one layer: each gets the whole set in its row, so they may include one
// another freely.
const std::set<std::string> GAME = {"core", "ui", "scene", "services"};

// The first set is taken by value, so the insert grows a copy and GAME stays as it is.
std::set<std::string> with(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// What each folder may include, besides itself.
const std::map<std::string, std::set<std::string>>& allowed() {
    static const std::map<std::string, std::set<std::string>> table = [] {
        std::map<std::string, std::set<std::string>> t;
        t["engine"] = {};
        // The game in four layers: the outside world, the rules, the 3D presentation, the HUD.
        t["services"] = {"engine"};
        t["core"] = {"engine", "services"};
        t["scene"] = {"engine", "services", "core"};
        t["ui"] = {"engine", "services", "core", "scene"};
        t["content"] = with(GAME, {"engine"});
        t["render"] = {"engine"};
        t["driver"] = with(GAME, {"engine", "content"});
        t["front"] = with(GAME, {"engine", "content", "render", "driver"});
        t["sim"] = with(GAME, {"engine", "content", "driver"});
        t["app"] = {"driver", "front", "sim"};
        // Tests and benchmarks stand outside the layers and may reach any of them.
        std::set<std::string> all;
        for (auto& [k, v] : t) all.insert(k);
        for (const char* outside : {"tests", "bench", "fuzz"}) t[outside] = with(all, {"tests", "bench", "fuzz"});
        return t;
    }();
    return table;
}

// Only the drawing code and the front-ends speak SDL and OpenGL.
const std::set<std::string> PLATFORM = {"render", "front", "tests", "bench"};

struct Include {
    fs::path file;
    int line;
    std::string target;
};

std::vector<Include> includes_of(const fs::path& root, bool quoted) {
    std::vector<Include> out;
    // The backslash before the last quote keeps the raw string from ending early at a bracket
    // followed by a quote; the regex still matches a plain quote.
    const std::regex q(R"(^\s*#\s*include\s*"([^"]+)\")");
    const std::regex a(R"(^\s*#\s*include\s*<([^>]+)>)");
    for (auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        auto rel = fs::relative(e.path(), root);
        const std::string top = rel.begin()->string();
        // Only the first path component is tested, so "build-x/a.cpp" is skipped but
        // "engine/build/a.cpp" is read.
        if (top.rfind("build", 0) == 0 || top.front() == '.' || top == "node_modules") continue;
        std::ifstream in(e.path());
        std::string text;
        int n = 0;
        std::smatch m;
        while (std::getline(in, text)) {
            ++n;
            // The match points into text, so its target is copied out before the next getline
            // overwrites the line.
            if (std::regex_search(text, m, quoted ? q : a)) out.push_back({rel, n, m[1]});
        }
    }
    return out;
}

}  // namespace

TEST(Layers, EveryIncludeRunsDownTheLayers) {
    const fs::path root = IRONTAP_SOURCE_DIR;
    int checked = 0;
    for (auto& inc : includes_of(root, true)) {
        const std::string from = inc.file.begin()->string();
        const std::string where = inc.file.string() + ":" + std::to_string(inc.line);
        ++checked;
        const auto slash = inc.target.find('/');
        // A target with no slash gives an empty folder name, which has no row and so fails below,
        // even for a header beside the including file.
        const std::string to = slash == std::string::npos ? "" : inc.target.substr(0, slash);
        auto rule = allowed().find(from);
        if (rule == allowed().end()) {
            ADD_FAILURE() << where << ": the folder " << from << "/ has no place in the layer table";
            // The failure is not fatal, so one run reports every offender; skipping on keeps the
            // end iterator from being dereferenced below.
            continue;
        }
        if (!allowed().count(to)) {
            ADD_FAILURE() << where << ": include \"" << inc.target << "\" by its layer's folder, as \"folder/file.h\"";
            continue;
        }
        // Rows need not list their own folder: engine's is empty, yet engine/ may include
        // "engine/ui.h".
        EXPECT_TRUE(to == from || rule->second.count(to))
            << where << ": " << from << "/ may not include \"" << inc.target << "\" (" << to << "/ is not below it)";
    }
    // With a wrong root that yields no sources, the loop would check nothing and pass.
    EXPECT_GT(checked, 100) << "the walk found the tree";
}

TEST(Layers, OnlyTheDrawingCodeAndTheFrontEndsSpeakSdlOrOpenGl) {
    const std::regex platform(R"(^(SDL[^/]*\.h|SDL2/.*|GL/.*|GLES3/.*|EGL/.*)$)");
    // Only angle-bracket includes are read here; a quoted "SDL.h" already fails the layer test for
    // want of a folder.
    for (auto& inc : includes_of(IRONTAP_SOURCE_DIR, false)) {
        const std::string from = inc.file.begin()->string();
        if (PLATFORM.count(from)) continue;
        EXPECT_FALSE(std::regex_match(inc.target, platform))
            << inc.file.string() << ":" << inc.line << ": <" << inc.target << "> belongs in render/ or front/";
    }
}
