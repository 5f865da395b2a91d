#pragma once
// The social service's app-event logging: named events with a few parameters, used to measure level
// progress and ad views alongside the social network's own install data. The game uses nothing else of
// the social service (no login, no sharing).
//
// Back ends, one file each, chosen by the build: social_events_null.cpp (every desktop build and every
// test; logs one line at initialisation and sends nothing).
namespace sdk::SocialEvents {

bool IsInitialized();
// Starts the service with its defaults: no callbacks, no login response.
void Init();

}  // namespace sdk::SocialEvents
