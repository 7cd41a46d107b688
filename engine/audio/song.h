#pragma once
// A piece of music as notes: the game's songs are text files (music/NAME.song, written by
// tools/compose.py) that MusicSynth plays in a loop. One statement a line; a word starting with `#` starts
// a comment to the end of the line:
//
//     tempo 112                      beats a minute
//     length 64                      beats before the song loops
//     echo 0.75 0.35 0.25            delay in beats, feedback, wet share (optional)
//     instrument bass saw volume=0.5 attack=0.005 decay=0.2 sustain=0.6 release=0.1 cutoff=900
//     note 0 0.5 bass C2 0.9         start beat, length in beats, instrument, pitch, velocity
//
// Waves: sine, triangle, square, pulse (a quarter duty), saw, noise, and the drums kick,
// snare, hat, clap and tom (a tom takes the note's pitch; the other drums ignore it). Other
// instrument settings: pan (-1 left to 1 right), detune (cents of a second oscillator),
// vibrato (cents), resonance-free one-pole cutoff in Hz. Pitches are note names (C4, F#3,
// Bb2; C4 is middle C) or MIDI numbers. A bad line is reported and skipped.
#include <string>
#include <vector>

namespace rp::audio {

enum class Wave { Sine, Triangle, Square, Pulse, Saw, Noise, Kick, Snare, Hat, Clap, Tom };

struct Instrument {
    std::string name;
    Wave wave = Wave::Sine;
    float volume = 0.5f;
    float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.1f;  // seconds, level
    float cutoff = 12000.0f;
    float pan = 0.0f;
    float detune = 0.0f;
    float vibrato = 0.0f;
};

struct SongNote {
    double beat = 0.0;
    double length = 0.25;  // beats
    int instrument = 0;    // index into Song::instruments
    float pitch = 60.0f;   // MIDI note number
    float velocity = 1.0f;
};

struct Song {
    float tempo = 120.0f;
    double lengthBeats = 16.0;
    float echoBeats = 0.0f, echoFeedback = 0.0f, echoMix = 0.0f;
    std::vector<Instrument> instruments;
    std::vector<SongNote> notes;  // by start beat
};

// Reads a song; each line that cannot be read adds "LINE: what is wrong" to `problems`.
Song parseSong(const std::string& text, std::vector<std::string>* problems = nullptr);
// "C4" → 60, "F#3" → 54, "Bb2" → 46, "69" → 69; false for anything else.
bool parsePitch(const std::string& word, float* midi);

}  // namespace rp::audio
