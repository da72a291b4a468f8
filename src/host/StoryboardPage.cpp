/*
 * Turns recorded events and their screens into one HTML page that carries its own styles and
 * script. StoryboardHtml writes a section for each run of events with the same number;
 * DescribeEvent words the events, and ScreenHtml draws the cells as text whose colour classes
 * match the style rules. Event text stays plain until StoryboardHtml passes it through Escape, so
 * DescribeEvent and KeyName must not escape it themselves. Nothing is kept between calls.
 */
#include "host/StoryboardPage.h"

#include <cstdio>

#include "frontend/Glyphs.h"
#include "frontend/ScreenImage.h"

namespace {

// Works in one pass over the input, so the ampersands of the entities it adds are not escaped
// again. The double quote is covered too, which lets the result stand inside a quoted attribute
// such as the section's id.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Reads the hex digits two at a time into bytes and names the key from them: 0D gives Enter, and
// 003B, a zero byte and then a code, gives the extended key with scan code 3Bh. An empty result
// means no name is known, and DescribeEvent then shows the digits alone.
std::string KeyName(const std::string& hex) {
    std::vector<unsigned> bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        unsigned b = 0;
        if (std::sscanf(hex.c_str() + at, "%2x", &b) != 1) return "";
        bytes.push_back(b);
    }
    if (bytes.size() == 2 && bytes[0] == 0) {
        char name[48];
        std::snprintf(name, sizeof name, "an extended key, scan code %02Xh", bytes[1]);
        return name;
    }
    if (bytes.size() != 1) return "";
    const unsigned b = bytes[0];
    switch (b) {
        case 0x0D:
            return "Enter";
        case 0x1B:
            return "Esc";
        case 0x08:
            return "Backspace";
        case 0x09:
            return "Tab";
        case 0x20:
            return "the space bar";
        default:
            break;
    }
    // Comes after the switch, so 0D, 08 and 09 keep their key names instead of becoming Ctrl+M,
    // Ctrl+H and Ctrl+I. For 03, 'A' + 3 - 1 gives Ctrl+C.
    if (b >= 1 && b <= 26) return "Ctrl+" + std::string(1, static_cast<char>('A' + b - 1));
    if (b > 0x20 && b < 0x7F) return "\u201C" + std::string(1, static_cast<char>(b)) + "\u201D";
    return "";
}

// The buffer holds exactly the hash sign, six hex digits and the terminating null.
std::string CssColour(int index) {
    const Rgb c = TextColour(index);
    char out[8];
    std::snprintf(out, sizeof out, "#%02X%02X%02X", c.r, c.g, c.b);
    return out;
}

// The screen as lines of glyphs, a span for each run of one colour pair
// other than the usual light grey on black.
std::string ScreenHtml(const ScreenCells& cells) {
    std::string out;
    // Room for three bytes a glyph and a newline a row; this is only a starting size, and the
    // spans can make the string grow past it.
    out.reserve(ScreenRows * (ScreenColumns * 3 + 1));
    for (int row = 0; row < ScreenRows; ++row) {
        // The colour pair in force, or -1 before the row's first cell. Starting afresh on each row
        // keeps every span within its own line.
        int open = -1;
        for (int column = 0; column < ScreenColumns; ++column) {
            const uint8_t code = cells[(row * ScreenColumns + column) * 2];
            // Blinking cells are shown steady, like the pictures.
            const int colours = cells[(row * ScreenColumns + column) * 2 + 1] & 0x7F;
            if (colours != open) {
                if (open >= 0 && open != 0x07) out += "</span>";
                if (colours != 0x07) {
                    char span[40];
                    // The low four bits pick the text colour and the next three the background: 1E
                    // gives the classes f14 and b1, which StoryboardHtml defines.
                    std::snprintf(span, sizeof span, "<span class=\"f%d b%d\">", colours & 15,
                                  colours >> 4);
                    out += span;
                }
                open = colours;
            }
            // Appended in place: a string a cell made the page cost a
            // millisecond of the run.
            switch (const char32_t glyph = GlyphCodePoint(code)) {
                case U'&':
                    out += "&amp;";
                    break;
                case U'<':
                    out += "&lt;";
                    break;
                case U'>':
                    out += "&gt;";
                    break;
                case U'"':
                    out += "&quot;";
                    break;
                default:
                    AppendUtf8(out, glyph);
            }
        }
        // The same test as at a colour change: 07 never opened a span, so it has none to close.
        if (open >= 0 && open != 0x07) out += "</span>";
        out += '\n';
    }
    return out;
}

// go clamps the index, so stepping past either end stays on the first or last screen. It moves the
// highlight and, when asked, scrolls and puts the section's id in the address with replaceState,
// which adds no entry to the browser's history. A failure there is ignored, since the move itself
// is already done.
constexpr const char* Script = R"(
(function () {
  var shots = Array.prototype.slice.call(document.querySelectorAll("section.shot"));
  var at = -1;
  function go(i, scroll, remember) {
    if (!shots.length) return;
    i = Math.max(0, Math.min(shots.length - 1, i));
    if (at >= 0) shots[at].classList.remove("current");
    at = i;
    shots[at].classList.add("current");
    if (scroll) shots[at].scrollIntoView({block: "start"});
    if (remember) try { history.replaceState(null, "", "#" + shots[at].id); } catch (e) {}
  }
  document.addEventListener("keydown", function (e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    var step = {j: 1, n: 1, ArrowRight: 1, k: -1, p: -1, ArrowLeft: -1}[e.key];
    if (step) go(at + step, true, true);
    else if (e.key === "Home" || e.key === "g") go(0, true, true);
    else if (e.key === "End" || e.key === "G") go(shots.length - 1, true, true);
    else return;
    e.preventDefault();
  });
  shots.forEach(function (s, i) { s.addEventListener("click", function () { go(i, false, true); }); });
  var first = shots.findIndex(function (s) { return "#" + s.id === location.hash; });
  // The address names the screen to start at; a fresh page stays at its top.
  go(first < 0 ? 0 : first, first >= 0, false);
})();
)";

}  // namespace

std::string DescribeEvent(const std::string& what) {
    if (what.compare(0, 4, "key ") == 0) {
        const std::string name = KeyName(what.substr(4));
        return "key " + (name.empty() ? what.substr(4) : name + " (" + what.substr(4) + ")") +
               " taken";
    }
    if (what.compare(0, 8, "command ") == 0) return "command handed over: " + what.substr(8);
    if (what == "end") return "the end of the run";
    unsigned hz = 0, units = 0;
    // Catches anything right after the second number: "tone 500 200" converts two values and
    // matches, while "tone 500 200x" converts three and falls through to be shown as it stands.
    char rest = 0;
    if (std::sscanf(what.c_str(), "tone %u %u%c", &hz, &units, &rest) == 2)
        return "tone of " + std::to_string(hz) + " Hz for " + std::to_string(units) +
               " delay units";
    if (what == "bell") return "the bell rang";
    return what;
}

std::string StoryboardHtml(const std::vector<SnapshotEvent>& events,
                           const std::map<std::string, ScreenCells>& screens) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>vt3 storyboard</title>\n<style>\n"
        "body { background: #202020; color: #E0E0E0; font-family: sans-serif; margin: 1em 2em; }\n"
        "section.shot { margin: 0 0 1.5em; padding: 0.5em; border-left: 4px solid transparent; }\n"
        "section.shot.current { border-left-color: #FFFF55; background: #2C2C2C; }\n"
        "h2 { font-size: 1em; margin: 0 0 0.4em; font-weight: normal; }\n"
        "h2 a { color: #FFFF55; font-weight: bold; text-decoration: none; }\n"
        "ul.events { margin: 0 0 0.4em; padding-left: 1.2em; }\n"
        "pre.screen { display: inline-block; margin: 0; padding: 4px; line-height: 1.15;\n"
        "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; font-size: 15px;\n"
        "  color: #AAAAAA; background: #000000; }\n";
    // Sixteen text colours but eight backgrounds, because ScreenHtml masks off the top attribute
    // bit and leaves three bits for the background.
    for (int i = 0; i < 16; ++i)
        out += ".f" + std::to_string(i) + " { color: " + CssColour(i) + "; }\n";
    for (int i = 0; i < 8; ++i)
        out += ".b" + std::to_string(i) + " { background: " + CssColour(i) + "; }\n";
    out +=
        "</style>\n</head>\n<body>\n<h1>vt3 storyboard</h1>\n"
        "<p>Each screen as it was when the program took a key (before acting on it), when it "
        "handed a command line to the interpreter (before it ran), and when the run ended. "
        "Keys: <kbd>j</kbd> or <kbd>&rarr;</kbd> next, <kbd>k</kbd> or <kbd>&larr;</kbd> "
        "previous, <kbd>Home</kbd> and <kbd>End</kbd> the first and the last.</p>\n";
    // No step in the loop header: i jumps to end, past the whole run of equal numbers. Such events
    // must be adjacent, or two sections would get the same id.
    for (size_t i = 0; i < events.size();) {
        const std::string& number = events[i].number;
        out += "<section class=\"shot\" id=\"s" + Escape(number) + "\">\n<h2><a href=\"#s" +
               Escape(number) + "\">" + Escape(number) + "</a> ";
        size_t end = i;
        while (end < events.size() && events[end].number == number) ++end;
        // A single event goes into the heading beside its number; several share the heading and
        // are listed below it.
        if (end - i == 1) {
            out += Escape(DescribeEvent(events[i].what)) + "</h2>\n";
        } else {
            out += "</h2>\n<ul class=\"events\">\n";
            for (size_t j = i; j < end; ++j)
                out += "<li>" + Escape(DescribeEvent(events[j].what)) + "</li>\n";
            out += "</ul>\n";
        }
        // An event whose number has no stored screen still gets its section, just without a
        // picture.
        if (const auto screen = screens.find(number); screen != screens.end())
            out += "<pre class=\"screen\">" + ScreenHtml(screen->second) + "</pre>\n";
        out += "</section>\n";
        i = end;
    }
    // Placed after the sections because the script collects them as soon as it runs.
    out += "<script>" + std::string(Script) + "</script>\n</body>\n</html>\n";
    return out;
}
