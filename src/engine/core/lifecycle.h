#pragma once
// What the platform says about the app as a whole: it goes to the background (a phone call, the home
// button) and comes back, the window loses and regains the focus, the system runs short of memory.
// The platform's input source (SDL's, or a script's `app` commands) delivers each event through
// Notify, which calls every handler before it returns: on a phone the process may be stopped, or
// killed, as soon as the background event has been handled, so what must be on disk is written
// inside the handler, not in a later frame.
//
// Handlers run on the main thread (SDL delivers these events from its event pump there), in the
// order they were added. The engine's own: the game clock stops when the app goes to the background
// and runs again when it is back (Time::Paused), and the store writes every change still waiting.
#include <functional>
#include <string_view>

namespace engine {

enum class AppEvent {
    WillEnterBackground,  // about to be hidden; may never run again
    DidEnterForeground,   // back, visible again
    FocusLost,            // the window no longer gets input (another window, a system dialog)
    FocusGained,
    LowMemory,      // drop whatever can be made again
    GraphicsReset,  // the GL context was lost and a new one is current: every GL object is gone
    Count_
};

// "background", "foreground", "focus-lost", "focus-gained", "low-memory", "graphics-reset" (the
// script's names).
std::string_view AppEventName(AppEvent e);
// False for a name that is none of them.
bool AppEventFromName(std::string_view name, AppEvent& out);

namespace Lifecycle {

using Handler = std::function<void(AppEvent)>;

// Adds a handler until Remove; returns its id (never 0).
int Add(Handler handler);
void Remove(int id);

// Every handler, now, in order. A handler added or removed by another while they run takes effect
// from the next event.
void Notify(AppEvent e);

// Events delivered since the process started (or ProcessState's reset), for the dump and tests.
int Count(AppEvent e);

}  // namespace Lifecycle

}  // namespace engine
