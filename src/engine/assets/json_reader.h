#pragma once
// Reading designer JSON: one parse of a file's text into a tree, with every problem written as
// "file: /json/pointer: message", so a designer can go straight to it.
//
// Beyond what any JSON parser refuses (bad syntax, a number beyond the range of a double), this
// reader reports a key written twice in one object at the pointer of the repeat (the later value is
// kept, as parsers do, and the parse goes on so the file's other problems show in the same pass),
// and refuses nesting deeper than kMaxJsonDepth: no designer file comes near it, and every later
// pass over a tree (templates, scenes, reflection) goes one call deeper per level. Time and memory
// grow with the length of the text, whatever its shape.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Objects and arrays inside one another, counting the outermost as 1.
inline constexpr int kMaxJsonDepth = 256;

// "file: /pointer: message"; the empty pointer, the whole document, is written "/".
std::string Located(std::string_view file, std::string_view pointer, std::string_view message);

// Parses `text` (the contents of `file`, which only names it in messages) into `out`. False, with
// one message appended to `errors`, when the text is not a JSON document the game can use; a
// repeated key appends its message but still answers true.
bool ParseJson(std::string_view text, std::string_view file, nlohmann::json& out, std::vector<std::string>& errors);

}  // namespace engine
