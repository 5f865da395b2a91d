#pragma once
// Designer asset "Picture": pixel art as a text grid, one character per pixel.
//
//   { "type": "Picture",
//     "palette": { ".": "#00000000", "r": "#e04040", "w": "#ffffff" },
//     "rows": [ "..rr..",
//               ".rwwr.",
//               "..rr.." ] }
//
// Rows run top to bottom and are all as long as the first; every character is a palette key (one
// character each). Filtered Nearest, so the pixels stay crisp however large the picture is drawn.
// Usable wherever a texture asset is named ("_BaseMap").
#include <map>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/render/image.h"

namespace engine {

class Picture final : public Asset, public ImageSource {
public:
    std::map<std::string, glm::vec4> Palette;
    std::vector<std::string> Rows;
    // Tiles across the surface when a material scales its UVs (track tiles, stripes); otherwise the
    // edge pixels stretch beyond the picture.
    bool Repeat = false;

    void Reflect(Reflector& r) override;
    // Checks the grid and builds the image.
    void AfterLoad(Reflector& r) override;
    const Image* GetImage() const override { return &_image; }

    // Largest side accepted: a grid beyond it is a mistake in the file, not a picture.
    static constexpr size_t MaxSide = 1024;

private:
    Image _image;
};

}  // namespace engine
