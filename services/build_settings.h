// The build's settings: ad application key and unit identifiers, ad user identifier, the three
// legal page addresses and the remote-configuration address. Declared once, here, with a default
// and a line of help each; read from settings.json beside the program or from --settings FILE.
// The ad values are secrets of the build and are never written to the log.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace services {

struct SettingDecl {
    const char* key;
    const char* default_value;
    const char* help;
    bool secret;  // never logged
};

const std::vector<SettingDecl>& declared_settings();

class BuildSettings {
public:
    BuildSettings();  // the declared defaults
    // Unknown keys warn; a value of the wrong type is an error naming the key and the default stays.
    // A missing file keeps the defaults; returns false if the file existed but could not be read.
    bool load(const std::filesystem::path& file);
    const std::string& get(const std::string& key) const;
    void set(const std::string& key, std::string value);

    // The settings of this run (set by the program at start-up).
    static BuildSettings& current();

private:
    std::map<std::string, std::string> values_;
};

}  // namespace services
