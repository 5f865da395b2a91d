// index.json as the loader reads it: what an index may say, and what it must not.
#include "engine/assets/asset_index.h"

#include <gtest/gtest.h>

namespace {

TEST(AssetIndex, ReadsWhatTheToolWritesAndRefusesWhatCouldMisleadTheLoader) {
    // An empty file is a valid entry: a size of 0 and the hash of no bytes must not make the
    // reader refuse the index.
    const std::vector<engine::AssetIndexEntry> written{{"a.json", 3, engine::ContentHash("abc")},
                                                       {"sounds/tap.wav", 0, engine::ContentHash("")}};
    std::vector<engine::AssetIndexEntry> read;
    std::vector<std::string> errors;
    // The text goes out through the writer and back through the reader, so a change of format in
    // only one of them fails here.
    ASSERT_TRUE(engine::ParseAssetIndex(engine::AssetIndexText(written), read, errors)) << errors.front();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Path, "sounds/tap.wav");
    EXPECT_EQ(read[0].Size, 3u);
    EXPECT_EQ(read[0].Hash, written[0].Hash);
    // Both texts are three bytes long, so a size could not tell them apart; the hash has to.
    EXPECT_NE(engine::ContentHash("abc"), engine::ContentHash("abd"));

    struct Case {
        const char* Text;
        const char* Error;
    };
    // A wrong shape is reported at the entry, a bad path at that entry's /path. Of two entries
    // with the same path the second is the one named, hence /files/1.
    const Case cases[] = {
        {R"([])", "index.json: /: expected { \"files\": [ ... ] }"},
        {R"({ "files": [ { "path": "a.json", "size": -1, "hash": "0" } ] })",
         "index.json: /files/0: expected { \"path\": text, \"size\": bytes, \"hash\": text }"},
        {R"({ "files": [ { "path": "../secret.json", "size": 1, "hash": "0" } ] })",
         "index.json: /files/0/path: \"../secret.json\" is not a file of the asset set"},
        {R"({ "files": [ { "path": "/etc/passwd", "size": 1, "hash": "0" } ] })",
         "index.json: /files/0/path: \"/etc/passwd\" is not a file of the asset set"},
        {R"({ "files": [ { "path": "a.json", "size": 1, "hash": "0" }, { "path": "a.json", "size": 1, "hash": "0" } ] })",
         "index.json: /files/1/path: \"a.json\" is listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The cases share one list, so it is emptied for the count of one below to be about this
        // case.
        errors.clear();
        EXPECT_FALSE(engine::ParseAssetIndex(c.Text, read, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.Error);
    }
}

}  // namespace
