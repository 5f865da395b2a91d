/*
 * Opens a real library, calls a function bound from it, then checks that a missing function and a
 * missing library both fail with a message naming what was not found.
 */
#include "engine/core/shared_library.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

using engine::SharedLibrary;

TEST(SharedLibrary, FindsFunctionsAndNamesWhatIsMissing) {
    std::string error;
    // SDL itself: a library every build of the game has.
    auto sdl = SharedLibrary::Open("libSDL2-2.0.so.0", error);
    ASSERT_TRUE(sdl) << error;
    decltype(&SDL_GetVersion) getVersion = nullptr;
    ASSERT_TRUE(sdl->Bind(getVersion, "SDL_GetVersion", error)) << error;
    SDL_version v{};
    getVersion(&v);
    EXPECT_EQ(v.major, SDL_MAJOR_VERSION);

    // Starts as a non-null dummy that is never called, so the null found afterwards shows that a
    // failed Bind clears the pointer.
    void (*missing)() = reinterpret_cast<void (*)()>(1);
    EXPECT_FALSE(sdl->Bind(missing, "SDL_NoSuchFunction", error));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(error.find("SDL_NoSuchFunction"), std::string::npos) << error;
    EXPECT_NE(error.find("libSDL2-2.0.so.0"), std::string::npos) << error;

    // Emptied so that the text checked next can only come from Open.
    error.clear();
    EXPECT_FALSE(SharedLibrary::Open("libspinshot-no-such-library.so", error));
    EXPECT_NE(error.find("libspinshot-no-such-library.so"), std::string::npos) << error;
}
