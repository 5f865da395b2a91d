#pragma once
// Sounds rendered off the main thread, so that a windowed start shows its first frame without
// reading and converting every sound first (the music loops alone are megabytes of samples).
//
// While deferral is on (the app turns it on for a windowed start, before the assets load), a clip
// that loads from its asset checks its parameters and its file at once, as always, and queues its
// samples here instead of rendering them. Start() renders the queue on a worker, shortest sounds
// first, so the taps and pops are ready long before the music. Until then the clip is Waiting(), and
// no frame waits for it: a shot of a waiting clip is skipped, music asked of one starts as soon as
// its samples are there (AudioModule). Headless runs, tests and the asset check leave deferral off:
// each clip renders as it loads, and a sound that cannot be read is an error of the asset set.
//
// A queued file that turns out not to be readable when its turn comes is logged with its asset's
// file and field, as the asset check (which renders everything at once) reports it, and plays as
// silence.
//
//     SoundLoader::SetDeferred(true);  // then load the assets
//     ...                              // the first frame
//     SoundLoader::Start();            // renders the queue beside the following frames
//     SoundLoader::Stop();             // at exit: drops what is left, waits for the one in hand
//
// Main thread only, but for the worker itself.
namespace engine {

class AudioClip;

namespace SoundLoader {

void SetDeferred(bool on);
bool Deferred();

// Called by a clip loading while deferral is on (it is Waiting() from now until it is rendered).
void Queue(AudioClip& clip);
// Clips queued and not yet rendered.
int Queued();
// Starts rendering the queue on a worker; nothing when the queue is empty or a worker runs. Clips
// queued after the start wait for the next Start().
void Start();
// Waits until every clip queued before the last Start() is rendered (tests; a tool that needs them).
void Finish();
// Drops every clip not yet taken (they stay waiting) and waits for the one being rendered.
void Stop();
// A clip going away: out of the queue, and not freed while the worker renders it (~AudioClip).
void Forget(const AudioClip& clip);

}  // namespace SoundLoader
}  // namespace engine
