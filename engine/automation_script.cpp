// The script language's words: splitting lines, reading files, writing words back.
#include "engine/automation.h"
#include "engine/input_file.h"
#include "engine/log.h"

namespace rp::automation {
namespace {
// The longest scripts are a few hundred lines; far beyond that is a wrong path, not a script.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

// Counting '\r' as blank lets files with CRLF line ends parse, as parseScript cuts at '\n' only
// and leaves the '\r' on the line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

bool splitWords(std::string_view line, std::vector<std::string>& words, std::string* why) {
    // On failure `words` holds those completed before the bad one.
    words.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        // Reached only where a word would start, which is what keeps the # of `Panel/#0` out of
        // comments.
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            size_t open = i++;
            bool closed = false;
            while (i < n) {
                char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    // A backslash as the last character has nothing to escape; leaving the loop
                    // with `closed` still false reports it as an unterminated quote.
                    if (i + 1 >= n) break;
                    char e = line[i + 1];
                    if (e == '"' || e == '\\') word += e;
                    else if (e == 'n') word += '\n';
                    else {
                        // The byte after the backslash may be anything: shown, never printed raw.
                        if (why) *why = "unknown escape \\" + log::excerpt(std::string(1, e)) + " at column " + std::to_string(i + 1);
                        return false;
                    }
                    i += 2;
                    continue;
                }
                word += c;
                ++i;
            }
            if (!closed) {
                if (why) *why = "unterminated quote from column " + std::to_string(open + 1);
                return false;
            }
            // "a"b would silently glue two words; a blank must follow.
            if (i < n && !isBlank(line[i])) {
                // `i` is the 0-based index after the quote, which equals the quote's own 1-based
                // column: for `"a"b` it is 3.
                if (why) *why = "blank expected after the closing quote at column " + std::to_string(i);
                return false;
            }
        } else {
            while (i < n && !isBlank(line[i])) {
                if (line[i] == '"') {
                    if (why) *why = "quote inside a word at column " + std::to_string(i + 1);
                    return false;
                }
                word += line[i++];
            }
        }
        // A word of just two quotes arrives here empty and is still kept, so a script can pass an
        // empty argument.
        words.push_back(std::move(word));
    }
    return true;
}

std::optional<Script> parseScript(std::string name, std::string_view text, int* badLine, std::string* why) {
    Script s;
    s.name = std::move(name);
    int number = 0;
    size_t pos = 0;
    // With <=, text ending in a line break gets one last empty line, which yields no words and is
    // dropped; empty text gives a script with no lines.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Counted before blank lines are dropped, so numbers match the file as an editor shows it.
        ++number;
        std::vector<std::string> words;
        std::string reason;
        if (!splitWords(line, words, &reason)) {
            if (badLine) *badLine = number;
            if (why) *why = reason;
            return std::nullopt;
        }
        if (!words.empty()) s.lines.push_back({number, std::move(words)});
        if (end == text.size()) break;
        pos = end + 1;
    }
    return s;
}

std::optional<Script> loadScript(const std::string& path, int* badLine, std::string* why) {
    std::string text, found;
    if (readInputFile(path, kMaxScriptBytes, text, found) != InputRead::Ok) {
        // Zero can't be a real line, so it marks a failure to read the file, not a malformed line.
        if (badLine) *badLine = 0;
        if (why) *why = "a readable script, found " + found;
        return std::nullopt;
    }
    return parseScript(path, text, badLine, why);
}

std::string quoteWord(const std::string& s) {
    // A # matters only in front: "#0" must be quoted or it would read back as a comment, while
    // "Panel/#0" stays bare. An empty string needs quotes to exist as a word.
    bool bare = !s.empty() && s[0] != '#';
    for (char c : s)
        if (isBlank(c) || c == '"' || c == '\\' || c == '\n') bare = false;
    return bare ? s : quoteInFull(s);
}

// Writes just the three escapes that splitWords undoes, so the two must change together. Tabs and
// other bytes go through unchanged, since splitWords takes them literally inside quotes.
std::string quoteInFull(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string quoteAlways(std::string_view s) {
    // Short, and with every control byte visible: a message is one line of a terminal or a
    // log, whatever the script or the scene held.
    constexpr size_t kMax = 60;
    // The cut comes before escaping, so the limit counts bytes of the source string and can't
    // split an escape in half.
    std::string_view head = s.substr(0, kMax);
    std::string plain;
    for (char c : head) {
        if (c == '"') plain += "\\\"";
        else plain += c;
    }
    // Escaping may lengthen the text, up to 120 bytes if all 60 are quotes, so the length passed
    // is that of `plain`, not kMax.
    std::string out = "\"" + log::excerpt(plain, plain.size()) + "\"";
    if (s.size() > kMax) out += "...";
    return out;
}

}  // namespace rp::automation
