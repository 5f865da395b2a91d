#pragma once
#include <string>

namespace app {

// Loads and checks every asset under `dir`, as every run starts: false when the set is refused (the
// asset database holds one line per problem). Scene files are only listed: each is checked when it
// loads (--check-assets checks them all). Then level scenes load by name from the database, and
// the designers' physics layer matrix (physics/layers) decides which layers touch.
bool LoadGameAssets(const std::string& dir);

}  // namespace app
