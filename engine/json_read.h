// Reading JSON that comes from outside (saved game, key-value store, settings, remote tuning): a
// document nested deeper than any the game writes is refused, since writing it back or quoting it
// recurses once per level; keys go in in linear time, as nlohmann's ordered map looks each one up
// by a scan and a file of many keys would otherwise take minutes to load.
#pragma once
#include <nlohmann/json.hpp>
#include "engine/log.h"
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// Deeper than any document the game writes (a saved game is 4 levels deep).
inline constexpr std::size_t MAX_JSON_DEPTH = 64;

namespace detail {

template <typename Json>
class LimitedJsonSax {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    LimitedJsonSax(Json& root, std::size_t max_depth, bool unique_keys)
        : root_(&root), max_depth_(max_depth), unique_keys_(unique_keys) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
    bool string(string_t& v) { return put(Json(std::move(v))); }
    bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        Level& top = stack_.back();
        auto& obj = *top.value->template get_ptr<typename Json::object_t*>();
        if (stack_.size() == 1) last_key_ = k;
        if (unique_keys_ && top.index.count(k)) {
            error_ = "the key " + engine::quoted(k) + " is given twice";
            return false;
        }
        if constexpr (requires { obj.emplace_back(k, Json()); }) {
            // The ordered map: append without its scan for an equal key (the index does that); a
            // repeated key's later value wins, as with the library's own parser.
            auto [at, fresh] = top.index.try_emplace(k, obj.size());
            slot_ = fresh ? &obj.emplace_back(k, Json()).second
                          : &(obj.begin() + static_cast<std::ptrdiff_t>(at->second))->second;
        } else {
            if (unique_keys_) top.index.emplace(k, 0);
            slot_ = &obj[k];
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // 406: a number beyond a double's range, which a plain parse throws for.
        if (e.id == 406)
            error_ = last_key_.empty() ? "a number is beyond a double's range"
                                       : "the number given for " + engine::quoted(last_key_) + " is beyond a double's range";
        else
            error_ = quote_cut(e.what());
        return false;
    }

    const std::string& error() const { return error_; }
    bool too_deep() const { return too_deep_; }

private:
    struct Level {
        Json* value;
        std::unordered_map<string_t, std::size_t> index;  // objects only: key -> position
    };

    Json* next_slot() {
        if (stack_.empty()) return root_;
        Json* top = stack_.back().value;
        if (top->is_array()) {
            auto& arr = *top->template get_ptr<typename Json::array_t*>();
            arr.emplace_back();
            return &arr.back();
        }
        return slot_;
    }
    bool put(Json v) {
        *next_slot() = std::move(v);
        return true;
    }
    bool open(Json v) {
        if (stack_.size() >= max_depth_) {
            too_deep_ = true;
            error_ = "nested more than " + std::to_string(max_depth_) + " levels deep";
            return false;
        }
        Json* at = next_slot();
        *at = std::move(v);
        stack_.push_back({at, {}});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    // The parser's words, with the piece of the text it quotes ("last read: '...'") cut short.
    static std::string quote_cut(std::string what) {
        const std::string mark = "last read: '";
        const auto at = what.find(mark);
        if (at == std::string::npos) return engine::escaped(what, 4 * QUOTE_MAX);
        const std::string piece = what.substr(at + mark.size(), what.size() - at - mark.size() - 1);
        return engine::escaped(what.substr(0, at)) + "last read: " + engine::quoted(piece);
    }

    Json* root_;
    std::size_t max_depth_;
    bool unique_keys_;
    string_t last_key_;  // of the outermost object: the one a tuning file's values sit in
    std::vector<Level> stack_;
    Json* slot_ = nullptr;
    std::string error_;
    bool too_deep_ = false;
};

}  // namespace detail

// Parses `text` into `out`; on failure returns why ("" on success) and `out` is unspecified.
// With `unique_keys`, a key given twice in one object is refused; else the later value wins.
template <typename Json>
std::string parse_json_limited(std::string_view text, Json& out, std::size_t max_depth = MAX_JSON_DEPTH,
                               bool unique_keys = false) {
    out = Json();
    detail::LimitedJsonSax<Json> sax(out, max_depth, unique_keys);
    bool ok = false;
    try {
        ok = Json::sax_parse(text, &sax);
    } catch (const std::exception& e) {
        return engine::escaped(e.what(), 4 * QUOTE_MAX);
    }
    if (ok) return "";
    return sax.error().empty() ? "not valid JSON" : sax.error();
}

// How deep `j` nests (a scalar is 0, {} is 1), without recursing; stops counting past `limit`.
template <typename Json>
std::size_t json_depth(const Json& j, std::size_t limit = MAX_JSON_DEPTH) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> todo{{&j, 0}};
    while (!todo.empty()) {
        auto [v, d] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        ++d;
        if (d > deepest) deepest = d;
        if (deepest > limit) return deepest;
        for (auto& child : *v) todo.emplace_back(&child, d);
    }
    return deepest;
}

}  // namespace engine
