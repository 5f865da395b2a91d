/*
 * Supplies the non-template half of reflection: error reporting, the unknown-key check and colour
 * parsing. While loading, each field call records its name as visited, so CheckUnknownKeys has to
 * run after Reflect or it would report valid fields. Errors are collected rather than thrown, so a
 * load continues past a bad value.
 */
#include "engine/core/reflect.h"

#include <algorithm>
#include <cstring>

namespace engine {

void Reflector::Error(const std::string& pointer, const std::string& message) {
    if (!_context.Errors) return;
    _context.Errors->push_back(_context.File + ": " + (pointer.empty() ? "/" : pointer) + ": " + message);
}

void Reflector::CheckUnknownKeys(std::initializer_list<const char*> alsoAllowed) {
    if (_mode != Mode::Load || !_node.is_object()) return;
    for (auto it = _node.begin(); it != _node.end(); ++it) {
        const std::string& key = it.key();
        auto same = [&](const char* n) { return key == n; };
        if (std::any_of(_visited.begin(), _visited.end(), same)) continue;
        if (std::any_of(alsoAllowed.begin(), alsoAllowed.end(), same)) continue;
        // A key may hold '/' or '~'; the pointer escapes them so that it still names this one key.
        std::string escaped;
        // The key a/b~ becomes a~1b~0; working character by character keeps an added tilde from
        // being escaped again.
        for (char c : key) escaped += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
        Error(_pointer + "/" + escaped, "unknown field");
    }
}

namespace reflect_detail {

const char* JsonTypeName(const nlohmann::json& j) { return j.type_name(); }

std::string PointerToken(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

bool ParseColor(const nlohmann::json& j, glm::vec4& out) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        float v[4] = {0, 0, 0, 1};
        // Seven characters run i from 0 to 2 and leave alpha at 1; nine add a fourth pass for
        // alpha.
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            int hi = hex(s[1 + i * 2]), lo = hex(s[2 + i * 2]);
            if (hi < 0 || lo < 0) return false;
            // The digits 80 give 8 * 16 + 0 = 128, stored as about 0.502.
            v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Filled locally so that a non-number further along leaves out untouched; three elements
        // keep alpha at 1.
        glm::vec4 c{0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            c[static_cast<int>(i)] = j[i].get<float>();
        }
        out = c;
        return true;
    }
    return false;
}

}  // namespace reflect_detail
}  // namespace engine
