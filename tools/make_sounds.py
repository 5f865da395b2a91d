#!/usr/bin/env python3
"""Writes every sound and both music loops of the game into assets/sounds/ as WAV files.

Everything is synthesised here from oscillators, noise, envelopes and simple filters: nothing is
sampled or taken from elsewhere. The output is deterministic (fixed seeds), so running the script
again rewrites the same bytes and a change to a sound shows as a change to its WAV.

    tools/make_sounds.py            # all sounds
    tools/make_sounds.py coin win   # only these

Standard library only. One-shots are 44.1 kHz mono; the music loops 22.05 kHz mono, to keep them
small on a phone. A loop is rendered with its tail (echoes, ringing notes) folded back onto its
start, so it repeats without a seam.
"""
import math
import os
import random
import struct
import sys
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "sounds")
SFX_RATE = 44100
MUSIC_RATE = 22050
TAU = 2 * math.pi


# ---- building blocks -------------------------------------------------------------------------

def note(name):
    """Frequency of a note name such as "A4", "C#5" or "Bb3"."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + 12 * (octave - 4)) / 12)


class Buffer:
    """A mono float buffer that voices are added into."""

    def __init__(self, seconds, rate):
        self.rate = rate
        self.data = [0.0] * int(seconds * rate)

    def add(self, start, samples, gain=1.0):
        i0 = int(start * self.rate)
        d = self.data
        n = len(d)
        for k, v in enumerate(samples):
            j = i0 + k
            if j >= n:
                break
            if j >= 0:
                d[j] += v * gain


def env_exp(n, rate, attack, decay):
    """A fast attack then an exponential fall with time constant `decay` seconds."""
    a = max(1, int(attack * rate))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-(i - a) / (decay * rate)))
    return out


def adsr(n, rate, attack, decay, sustain, release):
    a, d, r = int(attack * rate), int(decay * rate), int(release * rate)
    out = []
    for i in range(n):
        if i < a:
            v = i / max(1, a)
        elif i < a + d:
            v = 1 - (1 - sustain) * (i - a) / max(1, d)
        else:
            v = sustain
        left = n - i
        if left < r:
            v *= left / max(1, r)
        out.append(v)
    return out


def osc(freq, seconds, rate, shape="sine", end_freq=None, vibrato=0.0, vib_rate=5.5, phase=0.0):
    """One oscillator; the pitch glides exponentially to end_freq when given."""
    n = int(seconds * rate)
    out = []
    p = phase
    f1 = end_freq or freq
    for i in range(n):
        u = i / max(1, n - 1)
        f = freq * (f1 / freq) ** u
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * vib_rate * i / rate)
        p += f / rate
        x = p - math.floor(p)
        if shape == "sine":
            v = math.sin(TAU * x)
        elif shape == "triangle":
            v = 1 - 4 * abs(x - 0.5)
        elif shape == "square":
            v = 1.0 if x < 0.5 else -1.0
        elif shape == "pulse":
            v = 1.0 if x < 0.25 else -1.0
        else:  # saw
            v = 2 * x - 1
        out.append(v)
    return out


def noise(seconds, rate, rng):
    return [rng.uniform(-1, 1) for _ in range(int(seconds * rate))]


def lowpass(samples, rate, cutoff):
    """One-pole low-pass; cutoff may be a number or a function of the sample index."""
    out = []
    y = 0.0
    for i, x in enumerate(samples):
        c = cutoff(i) if callable(cutoff) else cutoff
        k = 1 - math.exp(-TAU * c / rate)
        y += k * (x - y)
        out.append(y)
    return out


def highpass(samples, rate, cutoff):
    low = lowpass(samples, rate, cutoff)
    return [x - l for x, l in zip(samples, low)]


def bandpass(samples, rate, low, high):
    return lowpass(highpass(samples, rate, low), rate, high)


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def mix(*parts):
    n = max(len(p) for p, _ in parts)
    out = [0.0] * n
    for p, g in parts:
        for i, v in enumerate(p):
            out[i] += v * g
    return out


def soft_clip(samples, drive=1.0):
    return [math.tanh(drive * x) / math.tanh(drive) if drive > 0 else x for x in samples]


def echo(samples, rate, delay, feedback, wet, taps=4):
    out = list(samples) + [0.0] * int(delay * rate * taps)
    d = int(delay * rate)
    g = wet
    for t in range(1, taps + 1):
        for i, x in enumerate(samples):
            out[i + d * t] += x * g
        g *= feedback
    return out


# ---- instruments -----------------------------------------------------------------------------

def bell(freq, seconds, rate, decay=0.4, bright=1.0):
    """A soft FM bell: a sine carrier whose modulator fades with the note."""
    n = int(seconds * rate)
    out = []
    env = env_exp(n, rate, 0.002, decay)
    for i in range(n):
        t = i / rate
        m = bright * 1.6 * env[i] * math.sin(TAU * freq * 3.5 * t)
        out.append(math.sin(TAU * freq * t + m) * env[i])
    return out


def pluck(freq, seconds, rate, decay=0.18, shape="triangle", cutoff=3500):
    tone = osc(freq, seconds, rate, shape)
    tone = lowpass(tone, rate, cutoff)
    return mul(tone, env_exp(len(tone), rate, 0.003, decay))


def pad(freqs, seconds, rate, cutoff=1400, attack=0.3, release=0.4):
    """Detuned saws per note, softened: a warm chord bed."""
    n = int(seconds * rate)
    acc = [0.0] * n
    for f in freqs:
        for detune, ph in ((0.996, 0.1), (1.004, 0.6)):
            v = osc(f * detune, seconds, rate, "saw", phase=ph)
            for i in range(n):
                acc[i] += v[i]
    acc = lowpass(lowpass(acc, rate, cutoff), rate, cutoff)
    e = adsr(n, rate, attack, 0.2, 0.8, release)
    g = 1.0 / (2 * len(freqs))
    return [a * b * g for a, b in zip(acc, e)]


def bass(freq, seconds, rate):
    tone = mix((osc(freq, seconds, rate, "triangle"), 0.8), (osc(freq * 2, seconds, rate, "sine"), 0.2))
    tone = soft_clip(tone, 1.5)
    return mul(tone, adsr(len(tone), rate, 0.005, 0.08, 0.7, 0.05))


def kick(rate, rng):
    body = osc(150, 0.32, rate, "sine", end_freq=42)
    body = mul(body, env_exp(len(body), rate, 0.001, 0.11))
    click = mul(highpass(noise(0.01, rate, rng), rate, 2000), env_exp(int(0.01 * rate), rate, 0.0005, 0.003))
    return mix((soft_clip(body, 1.8), 1.0), (click, 0.25))


def snare(rate, rng):
    n = noise(0.22, rate, rng)
    n = mul(bandpass(n, rate, 900, 7000), env_exp(len(n), rate, 0.001, 0.06))
    tone = mul(osc(190, 0.22, rate, "triangle", end_freq=150), env_exp(int(0.22 * rate), rate, 0.001, 0.04))
    return mix((n, 0.8), (tone, 0.45))


def hat(rate, rng, length=0.05):
    n = highpass(noise(length, rate, rng), rate, 7000)
    return mul(n, env_exp(len(n), rate, 0.0005, length / 3))


def shaker(rate, rng):
    n = bandpass(noise(0.08, rate, rng), rate, 4000, 10000)
    return mul(n, adsr(len(n), rate, 0.02, 0.02, 0.5, 0.04))


# ---- output ----------------------------------------------------------------------------------

def save_wav(name, frames, rate):
    """Writes 16-bit mono frames to assets/sounds/NAME.wav and returns the path."""
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    return path


def write(name, samples, rate, peak=0.89):
    """Normalises to `peak`, cuts the silent tail, fades the last milliseconds, writes 16-bit mono."""
    m = max(1e-9, max(abs(x) for x in samples))
    g = peak / m
    end = len(samples)
    while end > 1 and abs(samples[end - 1]) * g < 0.002:
        end -= 1
    samples = samples[:end]
    fade = int(0.002 * rate)
    n = len(samples)
    frames = bytearray()
    for i, x in enumerate(samples):
        v = x * g
        if i < 16:
            v *= i / 16  # no click at the start
        if n - i <= fade:
            v *= (n - i - 1) / fade
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
    print(f"{save_wav(name, frames, rate)}: {n / rate:.2f} s")


def write_loop(name, buf, loop_seconds, peak=0.8):
    """Folds everything past the loop's end back onto its start, so the loop has no seam."""
    n = int(loop_seconds * buf.rate)
    data = buf.data[:n]
    for i, x in enumerate(buf.data[n:]):
        data[i % n] += x
    # No fade: the folded tail is what makes the end meet the start.
    m = max(1e-9, max(abs(x) for x in data))
    g = peak / m
    frames = bytearray()
    for x in data:
        frames += struct.pack("<h", int(max(-1.0, min(1.0, x * g)) * 32767))
    print(f"{save_wav(name, frames, buf.rate)}: {n / buf.rate:.2f} s loop")


# ---- the game's sounds -----------------------------------------------------------------------

def tap():
    """A soft, round pop for every press on a control."""
    r = SFX_RATE
    body = mul(osc(1250, 0.07, r, "sine", end_freq=700), env_exp(int(0.07 * r), r, 0.001, 0.018))
    tick = mul(highpass(noise(0.006, r, random.Random(1)), r, 3000), env_exp(int(0.006 * r), r, 0.0003, 0.0015))
    write("tap", mix((body, 1.0), (tick, 0.3)), r, peak=0.7)


def coin():
    """Two bright notes a fourth apart: the classic pick-up chime."""
    r = SFX_RATE
    b = Buffer(0.35, r)
    b.add(0.0, bell(note("B5"), 0.1, r, decay=0.05, bright=0.6), 0.8)
    b.add(0.06, bell(note("E6"), 0.29, r, decay=0.12, bright=0.6), 1.0)
    b.add(0.06, mul(osc(note("E7"), 0.2, r, "sine"), env_exp(int(0.2 * r), r, 0.002, 0.05)), 0.15)
    write("coin", b.data, r, peak=0.75)


def gate():
    """A rising swoosh into a bright major chord: the multiplier went up."""
    r = SFX_RATE
    rng = random.Random(2)
    b = Buffer(0.7, r)
    sweep = bandpass(noise(0.3, r, rng), r, 600, 5000)
    b.add(0.0, mul(sweep, adsr(len(sweep), r, 0.2, 0.0, 1.0, 0.1)), 0.5)
    for i, n in enumerate(("C5", "E5", "G5", "C6")):
        b.add(0.12 + 0.045 * i, pluck(note(n), 0.5 - 0.045 * i, r, decay=0.16, shape="square", cutoff=4000), 0.35)
    b.add(0.3, bell(note("C7"), 0.4, r, decay=0.15), 0.25)
    write("gate", b.data, r, peak=0.8)


def shot():
    """A short, light blaster 'pew' that stays pleasant when fired many times a second."""
    r = SFX_RATE
    tone = mul(osc(1500, 0.09, r, "square", end_freq=380), env_exp(int(0.09 * r), r, 0.001, 0.03))
    tone = lowpass(tone, r, 3500)
    write("shot", tone, r, peak=0.45)


def cube_break():
    """A picture cube pops into pieces: a hollow knock and a crumbly burst."""
    r = SFX_RATE
    rng = random.Random(3)
    knock = mul(osc(420, 0.12, r, "sine", end_freq=160), env_exp(int(0.12 * r), r, 0.001, 0.03))
    crunch = bandpass(noise(0.28, r, rng), r, 700, 4500)
    grains = [1.0 if rng.random() < 0.08 else 0.3 for _ in crunch]
    crunch = mul(mul(crunch, lowpass(grains, r, 300)), env_exp(len(crunch), r, 0.002, 0.06))
    sparkle = mul(osc(note("A6"), 0.18, r, "sine"), env_exp(int(0.18 * r), r, 0.002, 0.05))
    write("cube_break", mix((knock, 0.9), (crunch, 0.8), (sparkle, 0.12)), r, peak=0.8)


def crate_blast():
    """An explosive crate: a deep thump under a rolling, darkening noise."""
    r = SFX_RATE
    rng = random.Random(4)
    thump = mul(osc(110, 0.6, r, "sine", end_freq=32), env_exp(int(0.6 * r), r, 0.002, 0.18))
    roar = noise(1.1, r, rng)
    n = len(roar)
    roar = lowpass(roar, r, lambda i: 5000 * math.exp(-3.0 * i / n) + 200)
    roar = mul(roar, env_exp(n, r, 0.004, 0.28))
    crack = mul(highpass(noise(0.03, r, rng), r, 1500), env_exp(int(0.03 * r), r, 0.0005, 0.008))
    out = soft_clip(mix((thump, 1.0), (roar, 0.9), (crack, 0.5)), 1.6)
    write("crate_blast", out, r, peak=0.9)


def splash():
    """The character drops into the water: a wet burst and a few bubbles."""
    r = SFX_RATE
    rng = random.Random(5)
    b = Buffer(0.9, r)
    wash = noise(0.7, r, rng)
    n = len(wash)
    wash = lowpass(highpass(wash, r, 300), r, lambda i: 3500 * math.exp(-2.0 * i / n) + 500)
    b.add(0.0, mul(wash, env_exp(n, r, 0.01, 0.18)), 0.9)
    for k in range(6):
        f = rng.uniform(500, 1100)
        d = rng.uniform(0.04, 0.08)
        bub = mul(osc(f, d, r, "sine", end_freq=f * 1.8), env_exp(int(d * r), r, 0.003, d / 3))
        b.add(0.12 + k * rng.uniform(0.05, 0.09), bub, 0.35)
    write("splash", b.data, r, peak=0.8)


def hit():
    """The run ends on something hard: a heavy body thump with a short crunch on top."""
    r = SFX_RATE
    rng = random.Random(8)
    thump = mul(osc(150, 0.35, r, "sine", end_freq=45), env_exp(int(0.35 * r), r, 0.001, 0.09))
    knock = mul(osc(620, 0.06, r, "triangle", end_freq=240), env_exp(int(0.06 * r), r, 0.0005, 0.015))
    crunch = bandpass(noise(0.16, r, rng), r, 400, 3000)
    crunch = mul(crunch, env_exp(len(crunch), r, 0.001, 0.035))
    write("hit", soft_clip(mix((thump, 1.0), (knock, 0.45), (crunch, 0.55)), 1.4), r, peak=0.9)


def win():
    """A cheerful fanfare: a quick rising arpeggio landing on a ringing major chord."""
    r = SFX_RATE
    b = Buffer(2.2, r)
    melody = [("C5", 0.0), ("E5", 0.11), ("G5", 0.22), ("C6", 0.33), ("G5", 0.5), ("C6", 0.62)]
    for n, t in melody:
        b.add(t, pluck(note(n), 0.35, r, decay=0.12, shape="square", cutoff=3200), 0.35)
        b.add(t, bell(note(n), 0.3, r, decay=0.1), 0.2)
    for n in ("C5", "E5", "G5", "C6", "E6"):
        b.add(0.78, bell(note(n), 1.4, r, decay=0.5, bright=0.7), 0.22)
    b.add(0.78, pad([note("C4"), note("G4"), note("E5")], 1.3, r, cutoff=2000, attack=0.05, release=0.8), 0.5)
    b.add(0.78, bass(note("C3"), 0.9, r), 0.35)
    write("win", echo(b.data, r, 0.13, 0.35, 0.25, taps=3), r, peak=0.85)


def lose():
    """A soft, sad descent with a wobble: the run is over, try again."""
    r = SFX_RATE
    b = Buffer(1.6, r)
    for i, n in enumerate(("G4", "F#4", "F4")):
        t = osc(note(n), 0.3, r, "square", vibrato=0.01)
        b.add(0.26 * i, mul(lowpass(t, r, 1400), adsr(len(t), r, 0.01, 0.05, 0.7, 0.08)), 0.35)
    last = osc(note("E4"), 0.8, r, "square", end_freq=note("D4"), vibrato=0.025, vib_rate=6)
    b.add(0.78, mul(lowpass(last, r, 1200), adsr(len(last), r, 0.01, 0.1, 0.7, 0.35)), 0.4)
    b.add(0.78, bass(note("E2"), 0.7, r), 0.3)
    write("lose", b.data, r, peak=0.8)


def chest():
    """A prize chest opens: a wooden knock, a whoosh and a shower of sparkles."""
    r = SFX_RATE
    rng = random.Random(6)
    b = Buffer(1.3, r)
    b.add(0.0, mul(osc(180, 0.12, r, "triangle", end_freq=120), env_exp(int(0.12 * r), r, 0.001, 0.04)), 0.8)
    air = bandpass(noise(0.35, r, rng), r, 800, 6000)
    b.add(0.05, mul(air, adsr(len(air), r, 0.15, 0.05, 0.6, 0.15)), 0.3)
    for i, n in enumerate(("E6", "G#6", "B6", "E7", "G#7", "B7")):
        b.add(0.18 + 0.06 * i, bell(note(n), 0.6, r, decay=0.2, bright=0.5), 0.22)
    b.add(0.18, pad([note("E4"), note("B4"), note("G#5")], 0.9, r, cutoff=2500, attack=0.1, release=0.5), 0.4)
    write("chest", echo(b.data, r, 0.1, 0.3, 0.2, taps=3), r, peak=0.8)


def purchase():
    """Coins spent, something new: a bright two-bell 'ka-ching' over a shimmer."""
    r = SFX_RATE
    rng = random.Random(7)
    b = Buffer(0.9, r)
    b.add(0.0, bell(note("G6"), 0.2, r, decay=0.06), 0.6)
    b.add(0.08, bell(note("D7"), 0.7, r, decay=0.22), 0.7)
    shimmer = highpass(noise(0.5, r, rng), r, 6000)
    b.add(0.08, mul(shimmer, env_exp(len(shimmer), r, 0.01, 0.12)), 0.12)
    b.add(0.0, mul(osc(note("G3"), 0.12, r, "triangle"), env_exp(int(0.12 * r), r, 0.001, 0.04)), 0.4)
    write("purchase", b.data, r, peak=0.8)


def steer_refused():
    """A gentle, low bump: there is a wall at that side."""
    r = SFX_RATE
    body = mul(osc(190, 0.13, r, "sine", end_freq=110), env_exp(int(0.13 * r), r, 0.002, 0.04))
    edge = mul(lowpass(osc(95, 0.13, r, "square"), r, 600), env_exp(int(0.13 * r), r, 0.002, 0.03))
    write("steer_refused", mix((body, 1.0), (edge, 0.3)), r, peak=0.6)


def start():
    """The run begins: a quick upward whoosh with a bright ping on top."""
    r = SFX_RATE
    rng = random.Random(8)
    b = Buffer(0.55, r)
    w = noise(0.35, r, rng)
    n = len(w)
    w = lowpass(highpass(w, r, 500), r, lambda i: 800 + 5000 * i / n)
    b.add(0.0, mul(w, adsr(n, r, 0.25, 0.0, 1.0, 0.1)), 0.6)
    b.add(0.0, mul(osc(300, 0.35, r, "sine", end_freq=1200), adsr(int(0.35 * r), r, 0.2, 0.05, 0.5, 0.1)), 0.25)
    b.add(0.28, bell(note("A6"), 0.27, r, decay=0.08), 0.4)
    write("start", b.data, r, peak=0.75)


# ---- music -----------------------------------------------------------------------------------

def run_music():
    """The run: 128 bpm, eight bars of C - G - Am - F with a bouncing bass, drums and a hooky lead."""
    r = MUSIC_RATE
    rng = random.Random(9)
    bpm = 128
    beat = 60 / bpm
    bars = 8
    loop = bars * 4 * beat
    b = Buffer(loop + 2.0, r)
    chords = [
        ("C3", ["C4", "E4", "G4"]),
        ("G2", ["B3", "D4", "G4"]),
        ("A2", ["C4", "E4", "A4"]),
        ("F2", ["C4", "F4", "A4"]),
    ]
    k, s, h = kick(r, rng), snare(r, rng), hat(r, rng)
    open_hat = hat(r, rng, 0.16)
    for bar in range(bars):
        root, triad = chords[(bar // 2) % 4]
        t0 = bar * 4 * beat
        b.add(t0, pad([note(n) for n in triad], 4 * beat + 0.2, r, cutoff=1100, attack=0.05, release=0.3), 0.22)
        for q in range(4):
            b.add(t0 + q * beat, k, 0.55)
            if q % 2 == 1:
                b.add(t0 + q * beat, s, 0.35)
            for e in range(2):
                tt = t0 + q * beat + e * beat / 2
                b.add(tt, open_hat if e == 1 and q == 3 else h, 0.13 if e else 0.08)
        # Bass: root on the beat, octave on the off-beat.
        for e in range(8):
            f = note(root) * (2 if e % 2 else 1)
            b.add(t0 + e * beat / 2, bass(f, beat / 2 * 0.9, r), 0.32)
        # Lead: an arpeggio hook in sixteenths, with a rest that lets it breathe.
        pattern = [0, 1, 2, 1, 0, 1, 2, 3, 2, 1, 0, None, 2, None, 1, 2]
        tones = [note(n) * 2 for n in triad] + [note(triad[0]) * 4]
        for i, p in enumerate(pattern):
            if p is None or (bar % 2 == 1 and i >= 12):
                continue
            b.add(t0 + i * beat / 4, pluck(tones[p], 0.25, r, decay=0.09, shape="pulse", cutoff=2800), 0.12)
    b.data = echo(b.data, r, beat * 0.75, 0.3, 0.18, taps=3)
    write_loop("music_run", b, loop, peak=0.7)


def menu_music():
    """The menu: 92 bpm, warm and light: Fmaj7 - Em7 - Dm7 - Cmaj7, bell arpeggios over a soft pad."""
    r = MUSIC_RATE
    rng = random.Random(10)
    bpm = 92
    beat = 60 / bpm
    bars = 8
    loop = bars * 4 * beat
    b = Buffer(loop + 3.0, r)
    chords = [
        ("F2", ["F3", "A3", "C4", "E4"]),
        ("E2", ["E3", "G3", "B3", "D4"]),
        ("D2", ["D3", "F3", "A3", "C4"]),
        ("C2", ["C3", "E3", "G3", "B3"]),
    ]
    sh = shaker(r, rng)
    for bar in range(bars):
        root, chord = chords[bar % 4]
        t0 = bar * 4 * beat
        b.add(t0, pad([note(n) for n in chord], 4 * beat + 0.5, r, cutoff=900, attack=0.4, release=0.6), 0.3)
        b.add(t0, bass(note(root), 1.5 * beat, r), 0.25)
        b.add(t0 + 2.5 * beat, bass(note(root) * 1.5, 1.2 * beat, r), 0.18)
        order = [0, 2, 1, 3, 2, 1, 3, 2] if bar % 2 == 0 else [3, 2, 1, 2, 0, 1, 2, 3]
        for i, idx in enumerate(order):
            f = note(chord[idx]) * 4
            b.add(t0 + i * beat / 2, bell(f, 1.2, r, decay=0.35, bright=0.5), 0.1)
        for e in range(8):
            b.add(t0 + e * beat / 2 + beat / 4, sh, 0.05 if e % 2 else 0.03)
    b.data = echo(b.data, r, beat * 0.5, 0.4, 0.25, taps=4)
    write_loop("music_menu", b, loop, peak=0.65)


SOUNDS = {
    "tap": tap,
    "coin": coin,
    "gate": gate,
    "shot": shot,
    "cube_break": cube_break,
    "crate_blast": crate_blast,
    "splash": splash,
    "hit": hit,
    "win": win,
    "lose": lose,
    "chest": chest,
    "purchase": purchase,
    "steer_refused": steer_refused,
    "start": start,
    "music_run": run_music,
    "music_menu": menu_music,
}


def main(argv):
    names = argv or list(SOUNDS)
    unknown = [n for n in names if n not in SOUNDS]
    if unknown:
        print(f"make_sounds: no sound called {', '.join(unknown)}; known: {', '.join(SOUNDS)}", file=sys.stderr)
        return 2
    os.makedirs(OUT, exist_ok=True)
    for n in names:
        SOUNDS[n]()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
