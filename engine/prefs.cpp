#include "engine/prefs.h"
#include "engine/datetime.h"
#include "engine/files.h"
#include "engine/log.h"
#include <nlohmann/json.hpp>

namespace engine {

void Prefs::open(std::filesystem::path file) {
    file_ = std::move(file);
    values_.clear();
    auto text = read_file(file_);
    if (!text) return;
    try {
        auto doc = nlohmann::json::parse(*text);
        if (!doc.is_object()) throw std::runtime_error("not an object");
        for (auto& [k, v] : doc.items()) {
            if (v.is_number_integer()) values_[k] = v.get<int>();
            else log_warn("PREFS: ignoring {} in {}: not an integer", k, file_.string());
        }
    } catch (const std::exception& e) {
        auto aside = move_aside(file_, DateTime::real_now().iso());
        log_warn("PREFS: {} could not be read ({}); moved aside as {}, starting empty", file_.string(), e.what(),
                 aside.string());
        values_.clear();
    }
}

int Prefs::get_int(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Prefs::set_int(const std::string& key, int value) {
    values_[key] = value;
    save();
}

void Prefs::remove(const std::string& key) {
    if (values_.erase(key)) save();
}

void Prefs::save() const {
    if (file_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    write_file_atomic(file_, doc.dump(2) + "\n", "PREFS");
}

}  // namespace engine
