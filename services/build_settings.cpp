/*
 * Keeps one text per setting key: the constructor fills the map from the table of declared
 * settings, load lays a JSON file over it, and get and set work on the same map. In load nothing
 * is written until the file has been read, parsed and found to be an object, so a false return
 * leaves the earlier values as they were. After that each key is judged alone, and a bad entry
 * doesn't stop the others.
 */
#include "services/build_settings.h"
#include <nlohmann/json.hpp>
#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "services/game_services.h"

namespace services {

const std::vector<SettingDecl>& declared_settings() {
    static const std::vector<SettingDecl> decls = {
        {"ads_app_key", "", "application key of the ad client (9 lower-case letters and digits)", true},
        {"ads_banner_unit", "", "banner ad unit identifier (16 lower-case letters and digits)", true},
        {"ads_interstitial_unit", "", "interstitial ad unit identifier (16 lower-case letters and digits)", true},
        {"ads_user_id", "", "fixed ad user identifier (13 characters)", true},
        {"privacy_policy_url", "https://irontap.example/privacy", "address of the privacy-policy page", false},
        {"terms_url", "https://irontap.example/terms", "address of the terms-and-conditions page", false},
        {"cookies_url", "https://irontap.example/cookies", "address of the cookies page", false},
        {"remote_config_url", "", "remote tuning: an http(s) address or a file path; empty for none", false},
    };
    return decls;
}

// The comparison is by content, as the left side is a std::string. A null result is how load
// recognises a key that isn't declared.
static const SettingDecl* find_decl(const std::string& key) {
    for (auto& d : declared_settings())
        if (key == d.key) return &d;
    return nullptr;
}

BuildSettings::BuildSettings() {
    for (auto& d : declared_settings()) values_[d.key] = d.default_value;
}

bool BuildSettings::load(const std::filesystem::path& file) {
    // A settings file is a few addresses and keys.
    constexpr std::size_t MAX_SETTINGS_BYTES = 1u << 20;
    std::string why;
    auto text = engine::read_file(file, MAX_SETTINGS_BYTES, &why);
    // No text and no reason means there is no such file, which counts as success; no text with a
    // reason is a real read error.
    if (!text && why.empty()) return true;
    if (!text) {
        engine::log_error("SETTINGS: {} cannot be read ({}); using the defaults", file.string(), why);
        return false;
    }
    nlohmann::json doc;
    if (auto bad = engine::parse_json_limited(*text, doc); !bad.empty()) {
        engine::log_error("SETTINGS: {} is not valid JSON ({}); using the defaults", file.string(), bad);
        return false;
    }
    if (!doc.is_object()) {
        engine::log_error("SETTINGS: {} is not a JSON object; using the defaults", file.string());
        return false;
    }
    for (auto& [k, v] : doc.items()) {
        const SettingDecl* d = find_decl(k);
        if (!d) {
            engine::log_warn("SETTINGS: unknown key \"{}\" in {} is ignored", k, file.string());
            continue;
        }
        if (!v.is_string()) {
            // The message names the key but not the refused value, which may belong to a secret
            // setting.
            engine::log_error("SETTINGS: \"{}\" must be a text; keeping its default", k);
            continue;
        }
        // An empty text is accepted and replaces the default: "terms_url": "" leaves the terms
        // button with no page, and ConsentManager::open_page only warns.
        values_[k] = v.get<std::string>();
    }
    return true;
}

const std::string& BuildSettings::get(const std::string& key) const {
    // Static, because get returns a reference, which must outlive the call. An unknown key and a
    // key set to "" look the same to the caller.
    static const std::string empty;
    auto it = values_.find(key);
    return it == values_.end() ? empty : it->second;
}

// Unlike load, this doesn't check the key against the declared table.
void BuildSettings::set(const std::string& key, std::string value) { values_[key] = std::move(value); }

BuildSettings& BuildSettings::current() { return game_services().settings; }

}  // namespace services
