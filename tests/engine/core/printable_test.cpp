// Outside text inside a message: one visible line that cannot drive a terminal, cut to a length a
// reader takes in.
#include "engine/core/printable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Printable, EscapesWhatAScreenWouldActOnOrHideAndKeepsTheRest) {
    struct Case {
        const char* What;
        std::string Text, Printable, Quoted;
    };
    const std::vector<Case> cases = {
        {"plain text", "Level1", "Level1", R"("Level1")"},
        {"quotes and backslashes", R"(a"b\c)", R"(a"b\c)", R"("a\"b\\c")"},
        {"a terminal escape sequence", "\x1b[2Jgone", R"(\x1b[2Jgone)", R"("\x1b[2Jgone")"},
        {"a NUL does not end the text", "a\0b"s, R"(a\x00b)", R"("a\x00b")"},
        {"line breaks and tabs", "a\nb\r\tc", R"(a\nb\r\tc)", R"("a\nb\r\tc")"},
        {"a byte-order mark and a direction override",
         "\xEF\xBB\xBF"
         "at \xE2\x80\xAE"
         "x",
         R"(\ufeffat \u202ex)", R"("\ufeffat \u202ex")"},
        {"bytes that are not UTF-8", "\xff\xc3", R"(\xff\xc3)", R"("\xff\xc3")"},
        {"letters of any script stay", "caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5",
         "\"caf\xC3\xA9 \xE6\x97\xA5\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(engine::Printable(c.Text), c.Printable);
        EXPECT_EQ(engine::Quoted(c.Text), c.Quoted);
    }
}

TEST(Printable, QuotedCutsLongTextAtACharacterAndSaysHowLongItWas) {
    EXPECT_EQ(engine::Quoted(std::string(50'000'000, 'a'), 8), R"("aaaaaaaa"... (50000000 bytes))");
    // The cut falls inside the two bytes of an e with an accent: the whole letter goes.
    EXPECT_EQ(engine::Quoted("abcdefg\xC3\xA9xyz", 8), R"("abcdefg"... (12 bytes))");
    EXPECT_EQ(engine::Quoted(std::string(64, 'b')), "\"" + std::string(64, 'b') + "\"");
}

}  // namespace
