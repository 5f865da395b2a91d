#pragma once
// Text from outside the game (command lines, input scripts, asset files) inside a message. Messages
// go to a terminal and a log, one line each: a control character would break the line or drive the
// terminal, an invisible one (a byte-order mark, a direction override) would hide what is wrong,
// and a token of many megabytes would bury the rest of the line.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// `text` with every control character, invisible character and byte that is not UTF-8 escaped as
// in C ("\x1b", "\ufeff", "\xff"); everything else, quotes and backslashes included, as it is.
std::string Printable(std::string_view text);

// `text` in double quotes, escaped (quotes and backslashes too) and cut after `longest` bytes at a
// character boundary, with how long it was: "abc"... (50000000 bytes).
std::string Quoted(std::string_view text, std::size_t longest = 64);

}  // namespace engine
