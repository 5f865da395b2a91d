/*
 * Turns a palette and rows of text into an RGBA image. Reflect fills the fields, and AfterLoad
 * must run after it, since it checks them and builds the image from them. Errors go to the
 * Reflector under the pointer of the faulty key or row, and the image gets pixels only if no check
 * failed.
 */
#include "engine/assets/picture.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_database.h"
#include "engine/core/type_registry.h"

namespace engine {

void Picture::Reflect(Reflector& r) {
    r("palette", Palette);
    r("rows", Rows);
    r("repeat", Repeat);
}

void Picture::AfterLoad(Reflector& r) {
    const std::string rows = r.Pointer() + "/rows";
    bool ok = true;
    // Index by byte: a key is one character, so a lookup table covers every possible one.
    const glm::vec4* colour[256] = {};
    for (const auto& [key, value] : Palette) {
        // size() counts bytes, so a letter such as é, two bytes in UTF-8, is refused as a key.
        if (key.size() != 1) {
            r.Error(r.Pointer() + "/palette/" + reflect_detail::PointerToken(key), "a palette key is one character");
            ok = false;
            continue;
        }
        colour[static_cast<unsigned char>(key[0])] = &value;
    }
    if (Rows.empty() || Rows.front().empty()) {
        r.Error(rows, "a picture needs at least one row of at least one pixel");
        ok = false;
    } else if (Rows.size() > MaxSide || Rows.front().size() > MaxSide) {
        r.Error(rows, "a picture is at most " + std::to_string(MaxSide) + " pixels on each side");
        ok = false;
    }
    // Every row is checked, so one load lists every bad row.
    const size_t width = ok ? Rows.front().size() : 0;
    // After a bad palette key or grid size, width is 0 and the rows are not checked; this also
    // keeps front() from being called on an empty list.
    for (size_t y = 0; width > 0 && y < Rows.size(); ++y) {
        const std::string& row = Rows[y];
        const std::string at = rows + "/" + std::to_string(y);
        if (row.size() != width) {
            r.Error(at, "row is " + std::to_string(row.size()) + " characters long, the first row " +
                            std::to_string(width));
            ok = false;
            continue;
        }
        for (size_t x = 0; x < row.size(); ++x) {
            if (!colour[static_cast<unsigned char>(row[x])]) {
                r.Error(at,
                        std::string("'") + row[x] + "' at column " + std::to_string(x + 1) + " is not in the palette");
                ok = false;
                // One message a row is enough; the next row is still checked.
                break;
            }
        }
    }
    // Reset before the check, so a failed load does not leave an earlier picture's pixels behind.
    _image = Image();
    if (!ok) return;
    _image.Resize(static_cast<int>(width), static_cast<int>(Rows.size()));
    _image.Filter = TextureFilter::Nearest;
    _image.Repeat = Repeat;
    // Clamped before scaling, so the cast to a byte cannot wrap: 1.2 gives 255, and 0.5 gives
    // 127.5, rounded to 128.
    auto channel = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (size_t y = 0; y < Rows.size(); ++y)
        for (size_t x = 0; x < width; ++x) {
            // The pointer is not null here: ok still being true means every character was found in
            // the table.
            const glm::vec4& c = *colour[static_cast<unsigned char>(Rows[y][x])];
            _image.Set(static_cast<int>(x), static_cast<int>(y),
                       {channel(c.r), channel(c.g), channel(c.b), channel(c.a)});
        }
}

void RegisterAssetTypes() { TypeRegistry::RegisterAsset<Picture>("Picture"); }

}  // namespace engine
