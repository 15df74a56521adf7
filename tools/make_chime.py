#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes Koravel's alarm chime: three struck bell tones, falling G5 E5 C5.

Each strike is a bell-like sum of partials (hum, prime, minor third, fifth,
octave, upper partials) that die away at their own rates, so the chime sounds
struck rather than beeped. Mono, 16 bits, 22,050 Hz, about 1.4 s: small
enough to live in the program's resources, and it loops cleanly because it
ends in silence.

    python3 tools/make_chime.py src/ui/res/chime.wav          # write it
    python3 tools/make_chime.py --check src/ui/res/chime.wav  # compare

The check allows one step of difference per sample, so that another C
library's last-bit rounding of sin and exp does not count as a change.
"""
import math
import struct
import sys
import wave

RATE = 22050
LENGTH = 1.4  # seconds
# (start in seconds, fundamental in Hz)
STRIKES = [(0.00, 783.99), (0.30, 659.26), (0.60, 523.25)]
# (ratio to the fundamental, loudness, decay time in seconds)
PARTIALS = [
    (0.5, 0.25, 0.60),
    (1.0, 1.00, 0.45),
    (1.2, 0.35, 0.30),
    (1.5, 0.20, 0.25),
    (2.0, 0.30, 0.20),
    (2.5, 0.12, 0.12),
    (3.0, 0.08, 0.09),
]
ATTACK = 0.004  # seconds: a short ramp, so a strike does not click
FADE = 0.15  # seconds of fade-out at the very end
PEAK = 0.7  # of full scale


def samples():
    count = int(RATE * LENGTH)
    out = [0.0] * count
    for start, f0 in STRIKES:
        first = int(start * RATE)
        for n in range(first, count):
            t = (n - first) / RATE
            envelope = min(1.0, t / ATTACK)
            value = 0.0
            for ratio, loud, decay in PARTIALS:
                value += loud * math.exp(-t / decay) * math.sin(2 * math.pi * f0 * ratio * t)
            out[n] += envelope * value
    fade_from = count - int(FADE * RATE)
    for n in range(fade_from, count):
        out[n] *= (count - n) / (count - fade_from)
    scale = PEAK * 32767 / max(abs(v) for v in out)
    return [int(round(v * scale)) for v in out]


def frames(values):
    return struct.pack("<%dh" % len(values), *values)


def write(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames(samples()))


def check(path):
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, RATE):
            return "%s: not mono 16-bit %d Hz" % (path, RATE)
        data = w.readframes(w.getnframes())
    have = struct.unpack("<%dh" % (len(data) // 2), data)
    want = samples()
    if len(have) != len(want):
        return "%s: %d samples, the script makes %d" % (path, len(have), len(want))
    worst = max(abs(a - b) for a, b in zip(have, want))
    if worst > 1:
        return "%s differs from what the script makes (by up to %d)" % (path, worst)
    return None


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        problem = check(argv[2])
        if problem:
            print(problem, file=sys.stderr)
            return 1
        return 0
    if len(argv) == 2:
        write(argv[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
