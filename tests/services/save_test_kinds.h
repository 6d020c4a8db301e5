// Small component kinds and a fixture for the save package's tests: a stats kind with one field of
// every value type, a singleton logic kind whose class-wide `instance` is saved as a reference, and
// a data directory of its own per test. A "restart" is a new engine over the same directory.
#pragma once
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "services/save_package.h"

namespace save_test {

struct test_stats : engine::Component {
    std::int32_t reps = 0;
    float cash = 0.f;
    bool flag = false;
    std::string name = "initial";
    float stamina = 100.f;
    engine::DateTime when = engine::DateTime::never();
    int not_saved = 7;
    int started_with_reps = -1;  // what on_start found: restoring must come before it
    void on_start() override { started_with_reps = reps; }
};

struct test_logic : engine::Component, engine::Singleton<test_logic> {
    std::int32_t level = 0;
    void on_created() override { register_instance(this); }
};

// A kind described by a field table: saved fields with fixed bounds, with a bound the component
// decides, and without; fields only dumped between them.
struct test_table : engine::Component {
    std::int32_t level = 1;
    bool flag = false;
    engine::DateTime when = engine::DateTime::never();
    std::vector<int> slots = {10, 20, 30};
    std::int32_t slot = 0;
    float phase = 0.25f;

    static std::int32_t last_slot(const test_table& t) { return std::int32_t(t.slots.size()) - 1; }
    static constexpr const char* KIND = "test_table";
    static constexpr std::tuple FIELDS{
        services::saved("level", &test_table::level, 1, 9),
        services::dumped("flag", &test_table::flag),
        services::saved("when", &test_table::when),
        services::saved("slot", &test_table::slot, 0, &test_table::last_slot),
        services::dumped("phase", &test_table::phase),
    };
};

// Kinds a scene may hold that no handler saves, to check they stay out of the document.
struct test_other : engine::Component {};

inline void register_test_handlers(services::SaveSystem& s) {
    using namespace services;
    // Not saved: not_saved, started_with_reps.
    s.register_handler<test_stats>("test_stats", {
                                                     save_field("reps", &test_stats::reps),
                                                     save_field("when", &test_stats::when),
                                                     save_field("cash", &test_stats::cash),
                                                     save_field("flag", &test_stats::flag),
                                                     save_field("name", &test_stats::name),
                                                     save_field("stamina", &test_stats::stamina),
                                                 });
    s.register_handler<test_logic>("test_logic",
                                   {
                                       save_reference<test_logic, test_logic>(
                                           "instance", [](const test_logic&) { return test_logic::instance(); },
                                           [](test_logic&, test_logic* r) {
                                               if (r) test_logic::assign_instance(r);
                                           }),
                                       save_field("level", &test_logic::level),
                                   })
        .after_read([](test_logic& l) { l.level = clamp_restored(l.level, 0, 11, "test_logic.level"); });
}

inline std::filesystem::path make_temp_dir(const char* what) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string("irontap-") + what + "-XXXXXX")).string();
    char* d = ::mkdtemp(tmpl.data());
    if (!d) throw std::runtime_error("mkdtemp failed");
    return d;
}

constexpr int SCENE = 1;

// One run of the game over a data directory: an engine, its save system, a scene with
// "managers" (stats and logic) and a "gate" scene with nothing saved.
struct GameRun {
    engine::Engine engine;
    services::SaveSystem save{engine};
    explicit GameRun(const std::filesystem::path& dir, bool with_logic = true) {
        engine.set_data_dir(dir);
        register_test_handlers(save);
        engine.register_scene(0, [](engine::Scene& s) { s.create("gate")->add_component<test_other>(); });
        engine.register_scene(SCENE, [with_logic](engine::Scene& s) {
            auto* m = s.create("managers");
            m->add_component<test_stats>();
            if (with_logic) m->add_component<test_logic>();
            s.create("managers")->add_component<test_logic>();  // a second one stays unregistered
        });
    }
    engine::Scene& load(int index = SCENE) {
        engine.load_scene_now(index);
        return *engine.scene();
    }
    test_stats& stats() { return *engine.scene()->find_component<test_stats>(); }
};

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir("save");
        engine::clear_captured_log();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path file() const { return dir / "save.json"; }
    std::filesystem::path backup() const { return dir / "save.json.bak"; }
    services::SaveDoc read_doc(const std::filesystem::path& p) const {
        auto text = engine::read_file(p);
        EXPECT_TRUE(text) << p;
        return text ? services::SaveDoc::parse(*text) : services::SaveDoc();
    }
    void write(const std::filesystem::path& p, const std::string& text) const {
        ASSERT_TRUE(engine::write_file_atomic(p, text));
    }
    std::vector<std::filesystem::path> damaged_files() const {
        std::vector<std::filesystem::path> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
        return out;
    }
    static int count_log(const char* level, const std::string& part) {
        int n = 0;
        for (auto& e : engine::captured_log())
            if (e.level == level && e.message.find(part) != std::string::npos) ++n;
        return n;
    }
    std::filesystem::path dir;
};

}  // namespace save_test
