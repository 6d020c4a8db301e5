/*
 * Stores and looks up named values in two separate maps, so a float and a colour may share a name
 * without clashing.
 */
#include "engine/material.h"

namespace engine {

namespace {
template <typename Map, typename V>
void put(Map& m, std::string_view key, V value) {
    // The maps compare through std::less<>, so find takes the string_view as it is and a
    // std::string is built only when the property is new.
    auto it = m.find(key);
    if (it != m.end()) it->second = value;
    else m.emplace(std::string(key), value);
}
template <typename Map, typename V>
V get(const Map& m, std::string_view key, V fallback) {
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
}
}  // namespace

void Material::set_float(std::string_view property, float value) { put(floats_, property, value); }
float Material::get_float(std::string_view property, float fallback) const { return get(floats_, property, fallback); }
bool Material::has_float(std::string_view property) const { return floats_.find(property) != floats_.end(); }
void Material::set_color(std::string_view property, Color value) { put(colors_, property, value); }
Color Material::get_color(std::string_view property, Color fallback) const { return get(colors_, property, fallback); }
bool Material::has_color(std::string_view property) const { return colors_.find(property) != colors_.end(); }

}  // namespace engine
