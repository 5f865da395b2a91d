#pragma once
// How this run was built and started, for the few places that behave differently: development
// builds (the SPINSHOT_DEV_BUILD build option or --dev) enable the tuning keys and test values;
// --autoplay lets a built-in player steer and shoot; headless runs have no window or sound device.
// The app sets these once, before the first scene loads.
namespace engine {

bool IsDevelopmentBuild();
void SetDevelopmentBuild(bool on);

bool IsAutoplay();
void SetAutoplay(bool on);

bool IsHeadless();
void SetHeadless(bool on);

}  // namespace engine
