#!/usr/bin/env python3
"""Writes the game's music as notes: music/NAME.song, one file per song, which the game's
synthesiser plays in a loop (engine/audio/song.h has the file format).

Every song is written out here from chords, drum patterns, bass lines, arpeggios and a
melody built on motifs; nothing is recorded. A song for the menus and one for each setting
of the courses:

    menu     bright and upbeat, A minor to C major, for the menus and the results
    harbour  a harbour by day on the sea: D major, marimba and steel-drum colours, a lazy shuffle
    canyon   a canyon at sunset: D minor with a raised third, twangy plucks, tom grooves
    works    an industrial site at dusk: E minor, a driving sixteenth bass, claps and toms

    python3 tools/compose.py            # writes the songs
    python3 tools/compose.py --check    # exits 1 if the files are not up to date
"""
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from scene_json import write_outputs  # noqa: E402

NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]


def midi(name):
    """'C4' -> 60, 'F#3' -> 54, 'Bb2' -> 46."""
    letter = name[0].upper()
    n = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}[letter]
    i = 1
    while i < len(name) and name[i] in "#b":
        n += 1 if name[i] == "#" else -1
        i += 1
    return (int(name[i:]) + 1) * 12 + n


def note_name(m):
    return "%s%d" % (NAMES[m % 12], m // 12 - 1)


CHORDS = {"maj": (0, 4, 7), "min": (0, 3, 7), "7": (0, 4, 7, 10), "min7": (0, 3, 7, 10), "maj7": (0, 4, 7, 11),
          "sus2": (0, 2, 7), "sus4": (0, 5, 7), "add9": (0, 4, 7, 14)}


def chord(root, quality):
    r = midi(root)
    return [r + i for i in CHORDS[quality]]


class Song:
    def __init__(self, name, tempo, bars, seed):
        self.name = name
        self.tempo = tempo
        self.bars = bars
        self.rng = random.Random(seed)
        self.instruments = []
        self.notes = []
        self.echo = None

    def instrument(self, name, wave, **settings):
        self.instruments.append((name, wave, settings))

    def note(self, beat, length, ins, pitch, vel=1.0):
        if beat < self.bars * 4:
            self.notes.append((round(beat, 4), round(length, 4), ins, pitch, round(vel, 2)))

    # ---- building blocks -------------------------------------------------------------------

    def drums(self, bars, patterns, swing=0.0):
        """patterns: {instrument: "x..x..." over 16 steps a bar}; 'x' full, 'o' soft."""
        for bar in bars:
            for ins, pat in patterns.items():
                for step, c in enumerate(pat):
                    if c in "xo":
                        beat = bar * 4 + step / 4.0 + (swing if step % 2 else 0.0)
                        vel = (1.0 if c == "x" else 0.55) * self.rng.uniform(0.9, 1.0)
                        length = 0.2 if ins != "openhat" else 0.5
                        self.note(beat, length, ins, 60, vel)

    def bass(self, bars, progression, rhythm, ins="bass", octave=-2):
        """rhythm: steps of 16 with 'r' root, 'f' fifth, 'o' octave, 'n' the next chord's
        root (a lead-in), '-' holds the previous note."""
        for bar in bars:
            ch = progression[bar % len(progression)]
            nxt = progression[(bar + 1) % len(progression)]
            root = ch[0] + 12 * octave
            steps = []
            for step, c in enumerate(rhythm):
                if c == "-" and steps:
                    steps[-1][1] += 0.25
                elif c in "rfon":
                    p = {"r": root, "f": root + 7, "o": root + 12, "n": nxt[0] + 12 * octave}[c]
                    steps.append([step, 0.25, p])
            for step, length, p in steps:
                self.note(bar * 4 + step / 4.0, length * 0.9, ins, note_name(p), 0.9 if step % 4 == 0 else 0.75)

    def pad(self, bars, progression, ins="pad", octave=0, vel=0.6):
        for bar in bars:
            for p in progression[bar % len(progression)]:
                self.note(bar * 4, 3.95, ins, note_name(p + 12 * octave), vel)

    def arpeggio(self, bars, progression, order, ins="arp", octave=0, step=0.5, vel=0.7):
        """order: indexes into the chord (with 3 and up reaching into the next octave)."""
        for bar in bars:
            ch = progression[bar % len(progression)]
            t = 0.0
            k = 0
            while t < 4.0 - 1e-6:
                idx = order[k % len(order)]
                p = ch[idx % len(ch)] + 12 * (idx // len(ch)) + 12 * octave
                self.note(bar * 4 + t, step * 0.8, ins, note_name(p), vel * (1.0 if k % 2 == 0 else 0.8))
                t += step
                k += 1

    def melody(self, bars, progression, scale, rhythm, ins="lead", octave=1, motif_bars=2, vel=0.8):
        """A tune from a motif: chord tones on the strong steps, steps of the scale between,
        the motif played again with its end changed, so it sounds written rather than random.
        rhythm: one string of 16 steps a bar ('x' a note, '-' held), repeated over the motif."""
        bars = list(bars)
        scale_notes = sorted({midi(n + "4") % 12 for n in scale})

        def in_scale(p):
            return p % 12 in scale_notes

        def walk(p, direction):
            p += direction
            while not in_scale(p):
                p += direction
            return p

        motif = None
        for start in range(0, len(bars), motif_bars):
            group = bars[start:start + motif_bars]
            if motif is None or start // motif_bars % 2 == 0:
                # A new phrase: pick its contour.
                motif = []
                centre = progression[group[0] % len(progression)][0] + 12 * octave + 12
                p = centre
                for gi, bar in enumerate(group):
                    ch = progression[bar % len(progression)]
                    for step, c in enumerate(rhythm):
                        if c != "x":
                            continue
                        if step % 4 == 0:
                            # A chord tone near where the tune is.
                            tones = [t + 12 * octave + 12 + 12 * k for t in ch for k in (-1, 0, 1)]
                            p = min(tones, key=lambda t: abs(t - p) + self.rng.random() * 3)
                        else:
                            p = walk(p, self.rng.choice([-1, 1, 1, -1, 2]) if p < centre + 7 else -1)
                            if self.rng.random() < 0.3:
                                p = walk(p, 1 if p < centre else -1)
                        length = 0.25
                        for c2 in rhythm[step + 1:]:
                            if c2 != "-":
                                break
                            length += 0.25
                        motif.append((gi, step, length, p))
                phrase = motif
            else:
                # The answer: the same phrase, its last notes resolved onto the root.
                phrase = list(motif)
                last_bar = group[-1]
                root = progression[last_bar % len(progression)][0] + 12 * octave + 12
                if phrase:
                    gi, step, length, p = phrase[-1]
                    phrase[-1] = (gi, step, max(length, 1.0), min([root, root + 12, root - 12], key=lambda t: abs(t - p)))
            for gi, step, length, p in phrase:
                if gi < len(group):
                    self.note(group[gi] * 4 + step / 4.0, length * 0.92, ins, note_name(p),
                              vel * (1.0 if step % 8 == 0 else 0.85))

    # ---- the file ----------------------------------------------------------------------------

    def text(self):
        out = ["# %s: music of ramprider, written by tools/compose.py (do not edit by hand)" % self.name,
               "tempo %g" % self.tempo, "length %d" % (self.bars * 4)]
        if self.echo:
            out.append("echo %g %g %g" % self.echo)
        used = {n[2] for n in self.notes}
        for name, wave, settings in self.instruments:
            if name not in used:
                continue  # a kit's drum this song never hits
            out.append(" ".join(["instrument", name, wave] + ["%s=%g" % kv for kv in settings.items()]))
        for beat, length, ins, pitch, vel in sorted(self.notes, key=lambda n: (n[0], n[2], str(n[3]))):
            out.append("note %g %g %s %s %g" % (beat, length, ins, pitch, vel))
        return "\n".join(out) + "\n"


def drum_kit(song, volume=1.0):
    song.instrument("kick", "kick", volume=0.9 * volume)
    song.instrument("snare", "snare", volume=0.45 * volume, pan=0.1)
    song.instrument("clap", "clap", volume=0.4 * volume, pan=-0.1)
    song.instrument("hat", "hat", volume=0.22 * volume, pan=0.35)
    song.instrument("openhat", "hat", volume=0.16 * volume, pan=0.35)
    song.instrument("tom", "tom", volume=0.45 * volume, pan=-0.3)


# ---- the songs -----------------------------------------------------------------------------------

def menu():
    s = Song("menu", 112, 16, seed=1)
    s.echo = (0.75, 0.3, 0.22)
    drum_kit(s)
    s.instrument("bass", "saw", volume=0.32, attack=0.004, decay=0.15, sustain=0.6, release=0.06, cutoff=650)
    s.instrument("pad", "saw", volume=0.07, attack=0.5, decay=1.0, sustain=0.8, release=0.8, cutoff=1500, detune=9)
    s.instrument("arp", "pulse", volume=0.1, attack=0.002, decay=0.18, sustain=0.0, release=0.05, cutoff=3200, pan=-0.4)
    s.instrument("lead", "square", volume=0.12, attack=0.01, decay=0.2, sustain=0.55, release=0.12, cutoff=2600,
                 vibrato=12, pan=0.2)
    prog = [chord("A3", "min"), chord("F3", "maj"), chord("C3", "maj"), chord("G3", "maj")]
    scale = ["A", "B", "C", "D", "E", "F", "G"]
    everything = range(16)
    s.pad(everything, prog, octave=0)
    s.arpeggio(everything, prog, [0, 1, 2, 3, 2, 1, 3, 4], step=0.5)
    # Four bars to come in, eight with everything, four lighter before it comes round again.
    s.drums(range(0, 4), {"hat": "..x...x...x...x.", "kick": "x.......x......."})
    s.drums(range(4, 12), {"kick": "x...x...x...x...", "snare": "....x.......x...", "hat": "x.x.x.x.x.x.x.xo",
                           "openhat": "..............x."})
    s.drums(range(12, 16), {"kick": "x.......x.......", "clap": "....x.......x...", "hat": "..x...x...x...x."})
    s.drums([15], {"tom": "........x.x.xxxx"})
    s.bass(range(2, 16), prog, "r.r.o.r.r.rfo.rn")
    s.melody(range(4, 12), prog, scale, "x.x.x---x.x.x---", octave=0)
    return s


def harbour_by_day():
    s = Song("harbour", 100, 16, seed=2)
    s.echo = (0.5, 0.35, 0.25)
    drum_kit(s, 0.85)
    s.instrument("shaker", "hat", volume=0.12, pan=-0.45)
    s.instrument("bass", "triangle", volume=0.45, attack=0.003, decay=0.25, sustain=0.5, release=0.08, cutoff=900)
    s.instrument("marimba", "sine", volume=0.22, attack=0.001, decay=0.25, sustain=0.0, release=0.05, pan=-0.3)
    s.instrument("steel", "triangle", volume=0.16, attack=0.002, decay=0.5, sustain=0.15, release=0.2, cutoff=5000,
                 detune=6, pan=0.3)
    s.instrument("pad", "triangle", volume=0.08, attack=0.6, decay=1.0, sustain=0.8, release=1.0, cutoff=2000, detune=7)
    prog = [chord("D3", "maj"), chord("A3", "maj"), chord("B3", "min"), chord("G3", "maj")]
    scale = ["D", "E", "F#", "G", "A", "B", "C#"]
    s.pad(range(16), prog)
    s.arpeggio(range(16), prog, [0, 2, 1, 3, 2, 4, 3, 2], ins="marimba", octave=1, step=0.5)
    groove = {"kick": "x.....x...x.....", "clap": "....x.......x...", "shaker": "xoxoxoxoxoxoxoxo"}
    s.drums(range(0, 2), {"shaker": "x.o.x.o.x.o.x.o."})
    s.drums(range(2, 14), groove, swing=0.06)
    s.drums(range(14, 16), {"kick": "x.......x.......", "shaker": "xoxoxoxoxoxoxoxo"}, swing=0.06)
    s.drums([15], {"tom": "..........x.x.x."})
    s.bass(range(2, 16), prog, "r--.r.f.o..r.f.n")
    s.melody(range(4, 12), prog, scale, "x..x..x.x---x.x.", ins="steel", octave=0)
    s.melody(range(12, 16), prog, scale, "x---x---x.x.x---", ins="steel", octave=0, vel=0.6)
    return s


def works():
    s = Song("works", 124, 16, seed=3)
    s.echo = (0.375, 0.3, 0.2)
    drum_kit(s)
    s.instrument("bass", "saw", volume=0.3, attack=0.002, decay=0.1, sustain=0.4, release=0.04, cutoff=520)
    s.instrument("pad", "saw", volume=0.07, attack=0.8, decay=1.5, sustain=0.8, release=1.0, cutoff=1100, detune=11)
    s.instrument("stab", "square", volume=0.09, attack=0.002, decay=0.12, sustain=0.0, release=0.05, cutoff=1800,
                 pan=-0.3)
    s.instrument("lead", "saw", volume=0.09, attack=0.02, decay=0.3, sustain=0.6, release=0.2, cutoff=2200,
                 vibrato=10, detune=5, pan=0.25)
    prog = [chord("E3", "min"), chord("C3", "maj"), chord("D3", "maj"), chord("B2", "min")]
    scale = ["E", "F#", "G", "A", "B", "C", "D"]
    s.pad(range(16), prog)
    s.bass(range(16), prog, "rrorrrorrrorrron")
    s.drums(range(0, 4), {"kick": "x...x...x...x...", "hat": "..x...x...x...x."})
    s.drums(range(4, 14), {"kick": "x...x...x...x...", "clap": "....x.......x...", "hat": "xxxoxxxoxxxoxxxo",
                           "tom": "..........x...x."})
    s.drums(range(14, 16), {"kick": "x.......x.......", "snare": "....x.......x.x.", "tom": "x..x..x...x.x.x."})
    s.arpeggio(range(4, 16), prog, [0, 2, 3, 2], ins="stab", octave=1, step=1.0, vel=0.8)
    s.melody(range(6, 14), prog, scale, "x---x.x.x-x-x---", octave=0)
    return s


def canyon():
    s = Song("canyon", 118, 16, seed=4)
    s.echo = (0.75, 0.4, 0.3)
    drum_kit(s, 0.9)
    s.instrument("bass", "saw", volume=0.3, attack=0.003, decay=0.2, sustain=0.5, release=0.08, cutoff=700)
    s.instrument("pluck", "saw", volume=0.12, attack=0.001, decay=0.22, sustain=0.0, release=0.06, cutoff=2600,
                 pan=-0.35)
    s.instrument("drone", "triangle", volume=0.12, attack=1.0, decay=1.0, sustain=0.9, release=1.0, cutoff=1200,
                 detune=4)
    s.instrument("lead", "pulse", volume=0.1, attack=0.01, decay=0.3, sustain=0.5, release=0.2, cutoff=2400,
                 vibrato=22, pan=0.3)
    prog = [chord("D3", "min"), chord("Eb3", "maj"), chord("D3", "min"), chord("C3", "maj")]
    scale = ["D", "Eb", "F#", "G", "A", "Bb", "C"]
    for bar in range(16):
        s.note(bar * 4, 3.95, "drone", "D2", 0.8)
        s.note(bar * 4, 3.95, "drone", "A2", 0.6)
    s.arpeggio(range(16), prog, [0, 1, 2, 1, 0, 2, 3, 2], ins="pluck", octave=1, step=0.5)
    s.drums(range(0, 4), {"tom": "x..x..x...x..x..", "hat": "....x.......x..."})
    s.drums(range(4, 14), {"kick": "x..x..x...x.....", "snare": "....x.......x...", "tom": "..........x..x.x",
                           "hat": "x.xxx.xxx.xxx.xx"})
    s.drums(range(14, 16), {"kick": "x.......x.......", "tom": "x..x..x..x..x.xx"})
    s.bass(range(4, 16), prog, "r..r..f...r..o.n")
    s.melody(range(4, 12), prog, scale, "x-x-x.x.x---x.x.", octave=0)
    return s


SONGS = [menu, harbour_by_day, canyon, works]


def outputs():
    songs = [f() for f in SONGS]
    return {os.path.join(ROOT, "music", s.name + ".song"): s.text() for s in songs}


def main(argv):
    os.makedirs(os.path.join(ROOT, "music"), exist_ok=True)
    return write_outputs(outputs(), argv, ROOT)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
