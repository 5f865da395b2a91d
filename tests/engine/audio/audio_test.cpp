/*
 * Checks sound from its JSON to the mixer: clips load and render to 16-bit samples, sources in the
 * active scene play them through the current AudioModule, and SoundLoader renders them later when
 * loading is deferred. Samples are judged mostly by length, peak and zero crossings. Playback
 * tests create the module, play through it and read its counters; those that need real channels
 * skip when no device opens, the others use the null back end. With deferral on, a clip gets its
 * samples between SoundLoader's Start and Finish, and music waiting for them starts at the next
 * LateFrame.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_module.h"
#include "engine/audio/sound_loader.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

// Compares the sign of each sample with the one before it, from from + 1 up to to or the end of
// the samples. Zero counts as positive, so -5, 0, 5 is one crossing and silence has none. A tone
// crosses twice a cycle, which makes the count a measure of its pitch.
int ZeroCrossings(const std::vector<int16_t>& pcm, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to && i < pcm.size(); ++i)
        if ((pcm[i - 1] < 0) != (pcm[i] < 0)) ++n;
    return n;
}

int Peak(const std::vector<int16_t>& pcm) {
    int p = 0;
    // Widened to int because the negation of -32768 does not fit in 16 bits. An empty clip has a
    // peak of 0.
    for (int16_t s : pcm) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

// Runs a clip's Reflect over j as if it stood at /Coin in sounds.json, which is why expected
// errors begin with "sounds.json: /Coin". An empty result means the clip loaded. Unknown keys are
// checked last, after the clip has gone through the keys it knows.
std::vector<std::string> Load(AudioClip& clip, nlohmann::json j) {
    std::vector<std::string> errors;
    ReflectContext ctx;
    ctx.Errors = &errors;
    ctx.File = "sounds.json";
    Reflector r(Reflector::Mode::Load, j, ctx, "/Coin");
    clip.Reflect(r);
    r.CheckUnknownKeys();
    return errors;
}

// Tests here leave process-wide settings changed, such as a deferred loader or a listener volume
// of 0, and count on this reset instead of putting them back. TearDown runs after the test body's
// locals, so modules and clips held there are already gone by then.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
};

}  // namespace

TEST(AudioClip, SynthesisFollowsItsParameters) {
    AudioClip blip;
    ASSERT_TRUE(Load(blip, {{"Wave", "Square"}, {"Frequency", 880}, {"Duration", 0.1}, {"Volume", 0.5}}).empty());
    // 0.1 s at 44100 samples a second.
    EXPECT_EQ(blip.Pcm().size(), 4410u);
    EXPECT_EQ(blip.Pcm().front(), 0);
    EXPECT_EQ(blip.Pcm().back(), 0);  // silent ends: no click
    // Half of full scale is 16383, plus one for rounding. The lower bound of 14745 makes sure that
    // the envelope lets the tone come close to the volume asked for.
    EXPECT_LE(Peak(blip.Pcm()), static_cast<int>(0.5f * 32767) + 1);
    EXPECT_GT(Peak(blip.Pcm()), static_cast<int>(0.45f * 32767));
    // 880 Hz crosses zero about 1760 times a second; the middle 0.05 s holds ~88.
    EXPECT_NEAR(ZeroCrossings(blip.Pcm(), 1102, 3307), 88, 3);

    AudioClip sweep;
    // A full Sustain with no Attack, Decay or Release keeps the envelope out of the comparison, so
    // that the first and last quarters differ by pitch.
    ASSERT_TRUE(Load(sweep, {{"Wave", "Sine"},
                             {"Frequency", 200},
                             {"EndFrequency", 1600},
                             {"Duration", 0.5},
                             {"Attack", 0},
                             {"Decay", 0},
                             {"Sustain", 1},
                             {"Release", 0}})
                    .empty());
    const size_t n = sweep.Pcm().size();
    // Were the pitch to rise evenly, the quarters would average 375 Hz and 1425 Hz, a ratio of
    // 3.8, which leaves some room above the factor of 3.
    EXPECT_GT(ZeroCrossings(sweep.Pcm(), n * 3 / 4, n), 3 * ZeroCrossings(sweep.Pcm(), 0, n / 4));

    AudioClip boomA, boomB;
    const nlohmann::json boom = {{"Wave", "Noise"}, {"Duration", 0.3}, {"Noise", 1}};
    ASSERT_TRUE(Load(boomA, boom).empty());
    // A second clip is needed here: noise drawn from a sequence that runs on from clip to clip
    // would make the two differ.
    ASSERT_TRUE(Load(boomB, boom).empty());
    EXPECT_EQ(boomA.Pcm(), boomB.Pcm()) << "a sound renders the same on every run";
    EXPECT_GT(Peak(boomA.Pcm()), 1000);
}

TEST(AudioClip, RecordedSoundsAreReadAtTheMixersRateWhateverTheirOwn) {
    // A 441 Hz sine of half a second as a designer's tool writes it, at several rates and layouts.
    struct Case {
        int Rate, Channels;
    };
    // Covers the mixer's own rate, two lower ones that have to be stretched, and a higher one in
    // stereo that has to be both shortened and brought down to one channel.
    const Case cases[] = {{44100, 1}, {22050, 1}, {48000, 2}, {11025, 1}};
    const std::string path = ::testing::TempDir() + "spinshot_audio_test.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.Channels << " channel(s)");
        const int frames = c.Rate / 2;
        std::vector<int16_t> samples;
        // Both channels get the same sample, so bringing them down to one must leave pitch and
        // peak as they are.
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.Channels; ++ch)
                samples.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(6.2831853 * 441.0 * i / c.Rate))));
        // Copies the bytes as they lie in memory. WAV fields are little-endian, so the header
        // comes out right on a little-endian host.
        const auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
        // samples holds every channel, two bytes each: 48000 Hz in stereo is 24000 frames, 48000
        // samples and 96000 bytes.
        const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
        // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk and 8 of
        // the data chunk's head make 36, plus the samples. Format 1 is plain PCM; the two computed
        // fields after the rate are bytes per second and bytes per frame.
        const std::string header = "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) +
                                   u16(static_cast<uint16_t>(c.Channels)) + u32(static_cast<uint32_t>(c.Rate)) +
                                   u32(static_cast<uint32_t>(c.Rate * c.Channels * 2)) +
                                   u16(static_cast<uint16_t>(c.Channels * 2)) + u16(16) + "data" + u32(bytes);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(header.data(), 1, header.size(), f);
        std::fwrite(samples.data(), 2, samples.size(), f);
        std::fclose(f);

        AudioClip clip;
        ASSERT_TRUE(Load(clip, {{"File", path}}).empty());
        const auto& pcm = clip.Pcm();
        // The tolerance covers the odd half frame: 11025 Hz gives 5512 frames, which become 22048
        // at the mixer's rate, two short of 22050.
        EXPECT_NEAR(static_cast<double>(pcm.size()), AudioClip::SampleRate / 2.0, 2);
        // The same pitch and loudness: 441 cycles a second cross zero 441 times in the half second.
        EXPECT_NEAR(ZeroCrossings(pcm, 0, pcm.size()), 441, 3);
        EXPECT_NEAR(Peak(pcm), 12000, 150);
    }
    std::remove(path.c_str());
}

TEST(AudioClip, BadParametersAreRefusedAtLoad) {
    // Each entry sets a single field and leaves the rest at their defaults, so a refusal can only
    // be due to that field. Pitch stands for a key that a clip does not have.
    const nlohmann::json bad[] = {
        {{"Duration", 0}},      {{"Duration", -1}},
        {{"Frequency", 0}},     {{"Volume", 1.5}},
        {{"Noise", -0.1}},      {{"Attack", -1}},
        {{"EndFrequency", -5}}, {{"Wave", "Kazoo"}},
        {{"Pitch", 3}},         {{"File", "/nonexistent/boom.wav"}},
    };
    for (const auto& j : bad) {
        AudioClip clip;
        auto errors = Load(clip, j);
        // An EXPECT, so one wrongly accepted entry does not hide the others; the first error is
        // then read only if there is one.
        EXPECT_FALSE(errors.empty()) << j.dump();
        if (!errors.empty()) {
            EXPECT_EQ(errors[0].rfind("sounds.json: /Coin", 0), 0u) << errors[0];
        }
    }
}

TEST_F(AudioTest, OneShotsOverlapAndTheGlobalVolumeSilences) {
    // The dummy driver opens a real mixer without a sound card, so channels are real.
    auto audio = AudioModule::Create(false);
    if (!audio->HasDevice()) GTEST_SKIP() << "no audio driver at all here";
    AudioClip pop;
    // A full second long, so that the first shot is still sounding when the channels are counted.
    ASSERT_TRUE(Load(pop, {{"Frequency", 600}, {"Duration", 1.0}}).empty());

    SceneObject& ui = Runtime::Get().ActiveScene().CreateObject("UI");
    auto& source = ui.AddComponent<AudioSource>();
    source.PlayOneShot(&pop);
    source.PlayOneShot(&pop);
    EXPECT_EQ(audio->PlayingCount(), 2) << "a second shot must not cut the first";

    AudioListener::SetVolume(0);
    // A shot at volume 0 is not started at all, so the count of shots stays at 2.
    source.PlayOneShot(&pop);
    EXPECT_EQ(audio->ShotCount(), 2u);
    // Turned up again first, so that the silence cannot be what refuses the next three shots: one
    // without a clip, one from a muted source and one from an inactive object.
    AudioListener::SetVolume(1);
    source.PlayOneShot(nullptr);
    source.Mute = true;
    source.PlayOneShot(&pop);
    ui.SetActive(false);
    // Unmuted before the last shot, which leaves the inactive object as the only reason to refuse
    // it.
    source.Mute = false;
    source.PlayOneShot(&pop);
    EXPECT_EQ(audio->ShotCount(), 2u);
}

TEST_F(AudioTest, HeadlessRunsCarryOnSilently) {
    auto audio = AudioModule::Create(true);
    EXPECT_STREQ(audio->BackendName(), "null");
    EXPECT_FALSE(audio->HasDevice());
    AudioClip pop;
    // Render works without Load and uses the clip's default parameters.
    ASSERT_TRUE(pop.Render());
    SceneObject& o = Runtime::Get().ActiveScene().CreateObject("Player");
    auto& source = o.AddComponent<AudioSource>();
    source.PlayOneShot(&pop);
    // The null back end counts a shot although nothing is heard, which lets headless tests check
    // what was played.
    EXPECT_EQ(audio->ShotCount(), 1u);
    audio.reset();
    source.PlayOneShot(&pop);  // no module: nothing, and no crash

    // A driver that does not exist falls back to the null back end.
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto fallback = AudioModule::Create(false);
    // The environment belongs to the whole process, so the driver is put back before the checks;
    // later tests that open a device would otherwise fall back as well.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_STREQ(fallback->BackendName(), "null");

    AudioListener::SetVolume(7);
    EXPECT_EQ(AudioListener::GetVolume(), 1.0f);
    // NaN fails every ordered comparison, so it can slip through a plain clamp to 0..1. It has to
    // come out as 0.
    AudioListener::SetVolume(std::nanf(""));
    EXPECT_EQ(AudioListener::GetVolume(), 0.0f);
}

TEST_F(AudioTest, MusicLoopsOnItsOwnChannelAndShotsNeverTakeIt) {
    auto audio = AudioModule::Create(false);
    if (!audio->HasDevice()) GTEST_SKIP() << "no audio driver at all here";
    AudioClip track, pop;
    ASSERT_TRUE(Load(track, {{"Frequency", 220}, {"Duration", 0.2}}).empty());
    ASSERT_TRUE(Load(pop, {{"Frequency", 600}, {"Duration", 1.0}}).empty());
    audio->PlayMusic(track, 0);
    EXPECT_TRUE(audio->MusicPlaying());
    EXPECT_EQ(audio->PlayingCount(), 0) << "music is not a shot";

    SceneObject& ui = Runtime::Get().ActiveScene().CreateObject("UI");
    auto& source = ui.AddComponent<AudioSource>();
    // The pops last a second and the loop takes far less, so the early ones still sound when the
    // channels run out. ShotCount counts starts, not what still sounds, and so reaches 40.
    for (int i = 0; i < 40; ++i) source.PlayOneShot(&pop);  // more shots than channels
    EXPECT_TRUE(audio->MusicPlaying()) << "the oldest shot makes way, never the music";
    EXPECT_EQ(audio->ShotCount(), 40u);

    // Volume 0 refuses new shots, but music already playing runs on unheard instead of stopping.
    AudioListener::SetVolume(0);
    EXPECT_TRUE(audio->MusicPlaying()) << "muted music keeps its place";
    AudioListener::SetVolume(1);
    // Given 0, the music has stopped by the time the call returns, so the check needs no wait.
    audio->StopMusic(0);
    EXPECT_FALSE(audio->MusicPlaying());
}

// While the game stands still its sounds do too, and go on from where they were; the taps of the
// pause screen's controls still sound.
TEST_F(AudioTest, APauseHoldsWhatSoundsAndLetsNewShotsPlay) {
    auto audio = AudioModule::Create(false);
    if (!audio->HasDevice()) GTEST_SKIP() << "no audio driver at all here";
    AudioClip menu, run, pop;
    ASSERT_TRUE(Load(menu, {{"Frequency", 220}, {"Duration", 0.5}}).empty());
    ASSERT_TRUE(Load(run, {{"Frequency", 330}, {"Duration", 0.5}}).empty());
    // Long enough to be still sounding at the last count of the test.
    ASSERT_TRUE(Load(pop, {{"Frequency", 600}, {"Duration", 2.0}}).empty());
    SceneObject& ui = Runtime::Get().ActiveScene().CreateObject("UI");
    auto& source = ui.AddComponent<AudioSource>();
    audio->PlayMusic(menu, 0);
    source.PlayOneShot(&pop);

    audio->SetPaused(true);
    EXPECT_TRUE(audio->Paused());
    EXPECT_TRUE(audio->MusicPaused());
    EXPECT_EQ(audio->PausedShots(), 1);
    source.PlayOneShot(&pop);
    // PlayingCount includes shots that are held: one paused and one started since make two, and
    // PausedShots tells them apart.
    EXPECT_EQ(audio->PlayingCount(), 2);
    EXPECT_EQ(audio->PausedShots(), 1) << "a shot started while paused plays";
    // Changing the track during a pause must not let the new one be heard, so it takes on the
    // pause.
    audio->PlayMusic(run, 0);
    EXPECT_TRUE(audio->MusicPaused()) << "music started while paused waits with the rest";

    audio->SetPaused(false);
    EXPECT_FALSE(audio->Paused());
    EXPECT_FALSE(audio->MusicPaused());
    EXPECT_TRUE(audio->MusicPlaying());
    EXPECT_EQ(audio->PausedShots(), 0);
    // Resuming restarts nothing and drops nothing: the held shot goes on beside the one started
    // during the pause.
    EXPECT_EQ(audio->PlayingCount(), 2);
}

// A windowed start opens the device after its first frame. Until then the module plays on the
// null back end, and what was asked of it meanwhile (the music, its volume, a pause) is what the
// device starts with; a shot from before is not heard later.
TEST_F(AudioTest, ADeviceOpenedLaterStartsWithWhatWasAskedBefore) {
    // The mixer stamps a pause with SDL's clock, and a stamp of 0 reads as no pause: in a game the
    // clock has run since the window opened, here it must have started before the device opens.
    SDL_InitSubSystem(SDL_INIT_TIMER);
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    // With deviceLater set, Create returns a module on the null back end, and no device is touched
    // until OpenDevice.
    auto audio = AudioModule::Create(false, /*deviceLater=*/true);
    EXPECT_STREQ(audio->BackendName(), "null");
    EXPECT_FALSE(audio->HasDevice());
    EXPECT_FALSE(audio->DeviceOpening()) << "nothing loads before it is asked to";
    AudioClip menu, pop;
    ASSERT_TRUE(Load(menu, {{"Frequency", 220}, {"Duration", 0.5}}).empty());
    ASSERT_TRUE(Load(pop, {{"Frequency", 600}, {"Duration", 2.0}}).empty());
    SceneObject& ui = Runtime::Get().ActiveScene().CreateObject("UI");
    auto& source = ui.AddComponent<AudioSource>();
    audio->PlayMusic(menu, 0.25f);
    audio->SetMusicVolume(0.5f);
    source.PlayOneShot(&pop);
    audio->SetPaused(true);

    // OpenDevice only begins the opening; FinishOpeningDevice sees it through, so the state below
    // is final. DeviceOpening is false afterwards even if no device came of it, which is why the
    // skip stands after that check.
    audio->OpenDevice();
    audio->FinishOpeningDevice();
    EXPECT_FALSE(audio->DeviceOpening());
    if (!audio->HasDevice()) GTEST_SKIP() << "no audio driver at all here";
    EXPECT_STREQ(audio->BackendName(), "sdl_mixer");
    // CurrentMusic gives the address of the clip itself, so the clip has to live as long as it is
    // the music.
    EXPECT_EQ(audio->CurrentMusic(), &menu);
    EXPECT_EQ(audio->MusicStarts(), 1u) << "the music carried over is not a new start";
    EXPECT_TRUE(audio->MusicPlaying());
    EXPECT_TRUE(audio->MusicPaused()) << "the pause carries over too";
    EXPECT_EQ(audio->PlayingCount(), 0) << "the shot from before the device is not heard late";
    audio->SetPaused(false);
    EXPECT_FALSE(audio->MusicPaused());
    source.PlayOneShot(&pop);
    // Only the new shot counts. Had the earlier one been carried over, this would be 2.
    EXPECT_EQ(audio->PlayingCount(), 1);

    audio->OpenDevice();  // once only
    EXPECT_FALSE(audio->DeviceOpening());
}

// Leaving before the device is open leaves it shut, and a module that was never to open one later
// (or a headless one) loads nothing when asked.
TEST_F(AudioTest, ADeviceNotOpenYetStaysShutAtExitAndOnlyALateModuleOpensOne) {
    auto late = AudioModule::Create(false, /*deviceLater=*/true);
    late->OpenDevice();
    EXPECT_TRUE(late->DeviceOpening());
    // Leaving comes while the opening is still under way. The two calls after it are the ones that
    // could complete the opening, and neither may do so any more.
    late->LeaveForExit();
    late->FinishOpeningDevice();
    late->LateFrame();
    EXPECT_FALSE(late->HasDevice());
    EXPECT_STREQ(late->BackendName(), "null");
    late.reset();

    // Headless wins over deviceLater: such a module has no device to open, now or later.
    auto headless = AudioModule::Create(true, /*deviceLater=*/true);
    headless->OpenDevice();
    EXPECT_FALSE(headless->DeviceOpening());
    EXPECT_STREQ(headless->BackendName(), "null");
}

TEST_F(AudioTest, OneMusicAtATimeAndTheSameTrackDoesNotStartOver) {
    // Which track is current and how often one has started is kept by the module itself, so the
    // null back end is enough here.
    auto audio = AudioModule::Create(true);
    AudioClip menu, run, silent;
    ASSERT_TRUE(menu.Render());
    ASSERT_TRUE(run.Render());
    EXPECT_EQ(audio->CurrentMusic(), nullptr);

    audio->PlayMusic(menu);
    // Asking for the current track again leaves it running, so a caller may repeat the request
    // without a restart; the count of starts stays at 1.
    audio->PlayMusic(menu);
    EXPECT_EQ(audio->CurrentMusic(), &menu);
    EXPECT_EQ(audio->MusicStarts(), 1u);
    audio->PlayMusic(run);
    EXPECT_EQ(audio->CurrentMusic(), &run);
    EXPECT_EQ(audio->MusicStarts(), 2u);
    // Unlike a clip still waiting for the loader, which becomes the current music, this one has no
    // samples coming.
    audio->PlayMusic(silent);  // never rendered: no samples, so it stops the music
    EXPECT_EQ(audio->CurrentMusic(), nullptr);
    audio->PlayMusic(menu);
    audio->StopMusic();
    EXPECT_EQ(audio->CurrentMusic(), nullptr);
    EXPECT_EQ(audio->ShotCount(), 0u) << "music is no one-shot";

    {
        AudioClip brief;
        ASSERT_TRUE(brief.Render());
        // The module keeps the clip's address, so the clip's end has to clear it; otherwise
        // CurrentMusic would point at an object that no longer exists.
        audio->PlayMusic(brief);
    }  // a clip that goes ends its music
    EXPECT_EQ(audio->CurrentMusic(), nullptr);

    // Only the state after the last value is checked: NaN ends at 0 and does not leave the volume
    // as it was.
    for (float v : {0.4f, -1.0f, 3.0f, std::nanf("")}) audio->SetMusicVolume(v);
    EXPECT_EQ(audio->MusicVolume(), 0.0f);
    audio->SetMusicVolume(0.4f);
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.4f);
}

namespace {

// Global because KeepLine is a plain function handed over as the log sink and has no object to
// keep lines in.
std::vector<std::string> g_logged;
// The view is copied into a string, since the text behind it need not outlive the call.
void KeepLine(LogLevel, std::string_view line) { g_logged.emplace_back(line); }

// A file at `path` holding `bytes`.
void WriteFile(const std::string& path, const std::string& bytes) {
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on. The size is passed along, so zero bytes inside the text are written too.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

TEST_F(AudioTest, AClipWaitingForTheLoaderIsSkippedAsAShotAndStartsAsMusicWhenReady) {
    auto audio = AudioModule::Create(true);
    // Set before the loads, because Load is where a clip is either rendered at once or queued.
    SoundLoader::SetDeferred(true);
    AudioClip tap, music;
    ASSERT_TRUE(Load(tap, {{"Frequency", 900}, {"Duration", 0.05}}).empty());
    ASSERT_TRUE(Load(music, {{"Frequency", 220}, {"Duration", 2.0}}).empty());
    EXPECT_TRUE(tap.Waiting());
    EXPECT_TRUE(tap.Pcm().empty()) << "nothing is rendered while the load defers";
    EXPECT_EQ(SoundLoader::Queued(), 2);

    SceneObject& ui = Runtime::Get().ActiveScene().CreateObject("UI");
    auto& source = ui.AddComponent<AudioSource>();
    source.PlayOneShot(&tap);
    EXPECT_EQ(audio->ShotCount(), 0u) << "a shot of a clip without its samples is skipped, not held";
    // Music is treated differently from a shot here: the request is remembered, but it counts as a
    // start only once samples play.
    audio->PlayMusic(music, 0.25f);
    EXPECT_EQ(audio->CurrentMusic(), &music) << "the music asked for is the music, silent for now";
    EXPECT_EQ(audio->MusicStarts(), 0u);
    audio->LateFrame();
    EXPECT_EQ(audio->MusicStarts(), 0u) << "the frame goes on; it does not wait for the loader";

    SoundLoader::Start();
    // Returns when the queue has been worked through, so the clips can be read right after it.
    SoundLoader::Finish();
    EXPECT_FALSE(tap.Waiting());
    // 0.05 s at 44100 samples a second.
    EXPECT_EQ(tap.Pcm().size(), 2205u) << "rendered as it would have been at load";
    audio->LateFrame();
    EXPECT_EQ(audio->MusicStarts(), 1u) << "the waiting music starts in the first frame after it is ready";
    // The track that waited is now the current one like any other, so asking again does not
    // restart it.
    audio->PlayMusic(music);
    EXPECT_EQ(audio->MusicStarts(), 1u);
    source.PlayOneShot(&tap);
    EXPECT_EQ(audio->ShotCount(), 1u);
}

TEST_F(AudioTest, MusicReplacedOrStoppedWhileItWaitsNeverStarts) {
    auto audio = AudioModule::Create(true);
    AudioClip menu;
    // Rendered before deferral is switched on, so this clip has its samples while the next one has
    // to wait.
    ASSERT_TRUE(menu.Render());
    SoundLoader::SetDeferred(true);
    AudioClip run;
    ASSERT_TRUE(Load(run, {{"Frequency", 330}, {"Duration", 1.0}}).empty());

    audio->PlayMusic(run);
    audio->PlayMusic(menu);  // ready: plays at once
    EXPECT_EQ(audio->CurrentMusic(), &menu);
    EXPECT_EQ(audio->MusicStarts(), 1u);
    // Both ways of giving up a waiting track have now been tried: replaced by another and stopped.
    // The LateFrame below finds the samples ready and still must not start it, so the only start
    // is menu's.
    audio->PlayMusic(run);
    audio->StopMusic();
    SoundLoader::Start();
    SoundLoader::Finish();
    audio->LateFrame();
    EXPECT_EQ(audio->CurrentMusic(), nullptr);
    EXPECT_EQ(audio->MusicStarts(), 1u) << "a track stopped before its samples came stays stopped";
}

TEST_F(AudioTest, ADeferredSoundFileIsCheckedAtLoadAndADamagedOneIsNamedWhenItRenders) {
    SoundLoader::SetDeferred(true);
    const std::string dir = ::testing::TempDir();
    const std::string text = dir + "spinshot_not_a_wav.wav", damaged = dir + "spinshot_damaged.wav";
    WriteFile(text, "this is a text file, not a sound");
    // The right start of a WAV file, then no format chunk: only reading it all finds that out.
    WriteFile(damaged, std::string("RIFF\x24\0\0\0WAVEjunk\x04\0\0\0abcd", 24));

    struct Case {
        std::string File, Error;
    };
    // A missing file and a wrong beginning are found even with deferral on, so a wrong path is
    // reported with the load and not later in the log.
    const Case refusedAtLoad[] = {
        {"/nonexistent/boom.wav", "sounds.json: /Coin/File: cannot read \"/nonexistent/boom.wav\""},
        {text, "sounds.json: /Coin/File: \"" + text + "\" is not a WAV file"},
    };
    for (const Case& c : refusedAtLoad) {
        AudioClip clip;
        const auto errors = Load(clip, {{"File", c.File}});
        ASSERT_EQ(errors.size(), 1u) << c.File;
        EXPECT_EQ(errors[0], c.Error);
        EXPECT_FALSE(clip.Waiting()) << "nothing of a refused clip is queued";
    }
    EXPECT_EQ(SoundLoader::Queued(), 0);

    AudioClip clip;
    // The file is 24 bytes: the RIFF head, WAVE and one junk chunk of four bytes. Its first 12
    // bytes are what a WAV file has, and that is as much as the deferred load asks for.
    ASSERT_TRUE(Load(clip, {{"File", damaged}}).empty()) << "its start reads as a WAV file's";
    EXPECT_TRUE(clip.Waiting());
    g_logged.clear();
    // The sink is in place before Start so that no line from the render is missed, and comes off
    // after Finish, when nothing is left to render.
    Log::SetExtraSink(&KeepLine);
    SoundLoader::Start();
    SoundLoader::Finish();
    Log::SetExtraSink(nullptr);
    // A failed render ends the wait too. The clip is then like one without samples, not one that
    // is still to come.
    EXPECT_FALSE(clip.Waiting());
    EXPECT_TRUE(clip.Pcm().empty());
    ASSERT_EQ(g_logged.size(), 1u);
    // Only the beginning is compared, so the log line may say more after the file name; the error
    // of a direct load, checked below, has to match exactly.
    EXPECT_EQ(g_logged[0].rfind("sounds.json: /Coin/File: cannot read \"" + damaged + "\"", 0), 0u) << g_logged[0];

    // Without deferral (the asset check, headless runs) the same file is an error of the load itself.
    SoundLoader::SetDeferred(false);
    AudioClip checked;
    const auto errors = Load(checked, {{"File", damaged}});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "sounds.json: /Coin/File: cannot read \"" + damaged + "\"");
    std::remove(text.c_str());
    std::remove(damaged.c_str());
}

TEST_F(AudioTest, ClipsThatGoBeforeTheLoaderReachesThemAreForgotten) {
    SoundLoader::SetDeferred(true);
    // Queued first and kept alive throughout, to show that removing other clips does not lose this
    // one.
    auto kept = std::make_unique<AudioClip>();
    ASSERT_TRUE(Load(*kept, {{"Frequency", 500}, {"Duration", 0.1}}).empty());
    {
        AudioClip gone;
        ASSERT_TRUE(Load(gone, {{"Frequency", 600}, {"Duration", 0.1}}).empty());
        EXPECT_EQ(SoundLoader::Queued(), 2);
    }
    EXPECT_EQ(SoundLoader::Queued(), 1) << "a destroyed clip leaves the queue";
    // Many clips in the queue, destroyed while the worker renders them (each waits for its own).
    std::vector<std::unique_ptr<AudioClip>> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(std::make_unique<AudioClip>());
        ASSERT_TRUE(Load(*many.back(), {{"Frequency", 300 + i}, {"Duration", 0.5}}).empty());
    }
    SoundLoader::Start();
    // The worker writes into the clips, so one being rendered must not be freed under it. Which
    // clip it has reached differs from run to run; twenty half-second clips make it likely that
    // some are caught midway.
    many.clear();
    SoundLoader::Finish();
    EXPECT_FALSE(kept->Waiting());
    EXPECT_FALSE(kept->Pcm().empty());

    AudioClip late;
    // Deferral is still on and no Start follows this load, so the clip stays queued until Stop.
    ASSERT_TRUE(Load(late, {{"Frequency", 700}, {"Duration", 0.1}}).empty());
    SoundLoader::Stop();
    EXPECT_EQ(SoundLoader::Queued(), 0) << "at exit what is left is dropped";
    // Dropping a clip from the queue does not mark it as ready: it has no samples and still says
    // that it waits.
    EXPECT_TRUE(late.Waiting());
}
