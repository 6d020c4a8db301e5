// The key-value store of integers that survives restarts ("GDPR" lives here).
// Backed by prefs.json in the data directory, rewritten atomically on every change.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace engine {

class Prefs {
public:
    Prefs() = default;  // in memory only
    explicit Prefs(std::filesystem::path file) { open(std::move(file)); }
    // Loads the file; a damaged one is moved aside with a warning and the store starts empty.
    void open(std::filesystem::path file);

    int get_int(const std::string& key, int fallback = 0) const;
    // A setting that must lie in [lo, hi]: one stored outside it (an edited or damaged file) gives
    // the nearer end, or `fallback` where the ends mean nothing in between (a choice among
    // several), and is named once in the log.
    enum class Outside { clamp, fallback };
    int get_int_in(const std::string& key, int lo, int hi, int fallback, Outside outside = Outside::clamp) const;
    bool has_key(const std::string& key) const { return values_.count(key) != 0; }
    void set_int(const std::string& key, int value);
    void remove(const std::string& key);

private:
    void save() const;
    std::filesystem::path file_;
    std::map<std::string, int> values_;
};

}  // namespace engine
