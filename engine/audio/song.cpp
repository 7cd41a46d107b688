/*
 * Turns song text into tempo, echo, instruments and notes, and reads on after a bad line so that
 * one pass can report several. parseSong cuts the comment off a line, splits the rest into words
 * and hands them to readStatement, which picks a reader by the first word. A reader changes the
 * shared Song after its whole line has passed the checks, so a rejected line leaves no half-made
 * entry. A note needs its instrument defined on an earlier line. orderNotes runs last, once the
 * final length is known.
 */
#include "engine/audio/song.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace rp::audio {
namespace {

// strtod rather than from_chars: the browser build's C++ library has no floating from_chars.
bool number(const std::string& w, double* out) {
    // An empty word must be turned away here: strtod would read nothing and stop at the word's
    // end, so "volume=" would pass as 0.
    if (w.empty() || std::isspace(static_cast<unsigned char>(w[0]))) return false;
    char* end = nullptr;
    *out = std::strtod(w.c_str(), &end);
    // The whole word must be used up, so "5x" fails. Infinity and NaN, which strtod accepts, fail
    // too; a NaN would slip through range tests such as t < 20 || t > 400.
    return end == w.c_str() + w.size() && std::isfinite(*out);
}

// On failure this leaves *out as it was, while the double version above has already written to it.
bool number(const std::string& w, float* out) {
    double d = 0;
    if (!number(w, &d)) return false;
    *out = static_cast<float>(d);
    return true;
}

bool waveByName(const std::string& w, Wave* out) {
    static const std::pair<const char*, Wave> names[] = {
        {"sine", Wave::Sine},   {"triangle", Wave::Triangle}, {"square", Wave::Square}, {"pulse", Wave::Pulse},
        {"saw", Wave::Saw},     {"noise", Wave::Noise},       {"kick", Wave::Kick},     {"snare", Wave::Snare},
        {"hat", Wave::Hat},     {"clap", Wave::Clap},         {"tom", Wave::Tom}};
    for (auto& [n, wave] : names)
        if (w == n) {
            *out = wave;
            return true;
        }
    return false;
}

}  // namespace

bool parsePitch(const std::string& word, float* midi) {
    if (word.empty()) return false;
    // A leading digit means a MIDI number, and fractions are allowed: "60.5" lies halfway between
    // two semitones.
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        float v = 0;
        if (!number(word, &v) || v < 0.0f || v > 127.0f) return false;
        *midi = v;
        return true;
    }
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (letter < 'A' || letter > 'G') return false;
    int n = semitone[letter - 'A'];
    // Sharps and flats may be repeated and add up. "Bb2" starts at 11, drops to 10, and with
    // octave 2 gives (2 + 1) * 12 + 10 = 46.
    size_t i = 1;
    while (i < word.size() && (word[i] == '#' || word[i] == 'b')) n += word[i++] == '#' ? 1 : -1;
    int octave = 0;
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data() + i, end, octave);
    // The octave is required and must end the word, so "C" and "C4x" fail. A note name outside the
    // MIDI range is pulled to its edge instead: "A9" makes 129 and becomes 127.
    if (i >= word.size() || ec != std::errc() || p != end || octave < -1 || octave > 9) return false;
    *midi = static_cast<float>(std::clamp((octave + 1) * 12 + n, 0, 127));
    return true;
}

namespace {

// The problems of one song text, each with the number of the line it is on.
struct Complaints {
    std::vector<std::string>* problems;
    int lineNo = 0;
    void operator()(const std::string& what) const {
        // With a null list the complaint is dropped, but the bad line is skipped all the same.
        if (problems) problems->push_back(std::to_string(lineNo) + ": " + what);
    }
};

// A comment starts with a word that begins with '#' (F#3 is a pitch, not a comment).
void dropComment(std::string& line) {
    for (size_t k = 0; k < line.size(); ++k)
        if (line[k] == '#' && (k == 0 || std::isspace(static_cast<unsigned char>(line[k - 1])))) {
            line.resize(k);
            break;
        }
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    return w;
}

void readTempo(const std::vector<std::string>& w, Song& song, const Complaints& complain) {
    float t = 0;
    if (w.size() != 2 || !number(w[1], &t) || t < 20.0f || t > 400.0f) complain("tempo needs 20 to 400 beats a minute");
    else song.tempo = t;
}

void readLength(const std::vector<std::string>& w, Song& song, const Complaints& complain) {
    double l = 0;
    if (w.size() != 2 || !number(w[1], &l) || l < 1.0 || l > 4096.0) complain("length needs 1 to 4096 beats");
    else song.lengthBeats = l;
}

void readEcho(const std::vector<std::string>& w, Song& song, const Complaints& complain) {
    float d = 0, f = 0, m = 0;
    if (w.size() != 4 || !number(w[1], &d) || !number(w[2], &f) || !number(w[3], &m) || d <= 0.0f || d > 4.0f)
        complain("echo needs a delay of up to 4 beats, a feedback and a wet share");
    else {
        song.echoBeats = d;
        // A delay out of range rejects the line, while feedback and wet share are clamped.
        // Feedback of 1 would keep an echo from dying away, hence the lower cap.
        song.echoFeedback = std::clamp(f, 0.0f, 0.9f);
        song.echoMix = std::clamp(m, 0.0f, 1.0f);
    }
}

// One NAME=NUMBER word of an instrument line; false (and a complaint) when it is not one.
bool readInstrumentSetting(const std::string& word, Instrument& ins, const Complaints& complain) {
    auto eq = word.find('=');
    float v = 0;
    if (eq == std::string::npos || !number(word.substr(eq + 1), &v)) {
        complain("instrument setting \"" + word + "\" is not NAME=NUMBER");
        return false;
    }
    std::string key = word.substr(0, eq);
    // Out-of-range values are clamped without a complaint. Decay and release stay above zero,
    // while attack may be 0.
    if (key == "volume") ins.volume = std::clamp(v, 0.0f, 2.0f);
    else if (key == "attack") ins.attack = std::clamp(v, 0.0f, 10.0f);
    else if (key == "decay") ins.decay = std::clamp(v, 0.001f, 10.0f);
    else if (key == "sustain") ins.sustain = std::clamp(v, 0.0f, 1.0f);
    else if (key == "release") ins.release = std::clamp(v, 0.001f, 10.0f);
    else if (key == "cutoff") ins.cutoff = std::clamp(v, 20.0f, 20000.0f);
    else if (key == "pan") ins.pan = std::clamp(v, -1.0f, 1.0f);
    else if (key == "detune") ins.detune = std::clamp(v, -100.0f, 100.0f);
    else if (key == "vibrato") ins.vibrato = std::clamp(v, 0.0f, 100.0f);
    else {
        complain("unknown instrument setting \"" + key + "\"");
        return false;
    }
    return true;
}

// An instrument of a name already given replaces it, in its place.
void readInstrument(const std::vector<std::string>& w, Song& song, const Complaints& complain) {
    Instrument ins;
    if (w.size() < 3 || !waveByName(w[2], &ins.wave)) {
        complain("instrument needs a name and a wave");
        return;
    }
    ins.name = w[1];
    // One bad setting drops the whole line, so an earlier instrument of the same name stays as it
    // was.
    for (size_t k = 3; k < w.size(); ++k)
        if (!readInstrumentSetting(w[k], ins, complain)) return;
    auto same = std::find_if(song.instruments.begin(), song.instruments.end(),
                             [&](const Instrument& i) { return i.name == ins.name; });
    // Notes refer to instruments by index, so overwriting the slot keeps those indices right.
    // Notes read earlier take on the new sound as well.
    if (same != song.instruments.end()) *same = ins;
    else song.instruments.push_back(ins);
}

void readNote(const std::vector<std::string>& w, Song& song, const Complaints& complain) {
    SongNote n;
    float vel = 1.0f;
    if (w.size() < 5 || w.size() > 6 || !number(w[1], &n.beat) || !number(w[2], &n.length) || n.beat < 0.0 ||
        n.length <= 0.0 || !parsePitch(w[4], &n.pitch) || (w.size() == 6 && !number(w[5], &vel))) {
        complain("note needs a start, a length, an instrument, a pitch and maybe a velocity");
        return;
    }
    auto ins = std::find_if(song.instruments.begin(), song.instruments.end(),
                            [&](const Instrument& i) { return i.name == w[3]; });
    if (ins == song.instruments.end()) {
        complain("note for unknown instrument \"" + w[3] + "\"");
        return;
    }
    n.instrument = static_cast<int>(ins - song.instruments.begin());
    n.velocity = std::clamp(vel, 0.0f, 1.0f);
    song.notes.push_back(n);
}

void readStatement(const std::vector<std::string>& w, Song& song, const Complaints& complain) {
    const std::string& cmd = w[0];
    if (cmd == "tempo") readTempo(w, song, complain);
    else if (cmd == "length") readLength(w, song, complain);
    else if (cmd == "echo") readEcho(w, song, complain);
    else if (cmd == "instrument") readInstrument(w, song, complain);
    else if (cmd == "note") readNote(w, song, complain);
    else complain("unknown statement \"" + cmd + "\"");
}

// Notes past the loop's end would never play; the rest in the order they start.
void orderNotes(Song& song) {
    // This waits until the whole text is read because a length line may follow the notes. In a
    // 16-beat song a note at beat 16 goes, while one at 15.5 stays even if it lasts past the end.
    std::erase_if(song.notes, [&](const SongNote& n) { return n.beat >= song.lengthBeats; });
    // A stable sort keeps notes that start together, such as a chord, in the order of the text.
    std::stable_sort(song.notes.begin(), song.notes.end(),
                     [](const SongNote& a, const SongNote& b) { return a.beat < b.beat; });
}

}  // namespace

Song parseSong(const std::string& text, std::vector<std::string>* problems) {
    Song song;
    std::istringstream in(text);
    Complaints complain{problems};
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++complain.lineNo;
        dropComment(line);
        std::vector<std::string> w = wordsOf(line);
        if (!w.empty()) readStatement(w, song, complain);
    }
    orderNotes(song);
    return song;
}

}  // namespace rp::audio
