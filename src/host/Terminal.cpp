#include "host/Terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "host/Glyphs.h"
#include "host/KeyDecoder.h"
#include "host/TerminalRestore.h"

namespace {

// How long an ESC waits for the rest of a sequence before it counts as the
// Esc key.
constexpr int EscapeTimeoutMs = 40;

// PC colour numbers (blue is 1, red 4) to curses' (red is 1, blue 4).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::string Capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

}  // namespace

Terminal::Terminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("no terminal to draw the screen in (use --headless with --keys)");
    TerminalRestore::Begin(STDIN_FILENO, STDOUT_FILENO);
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        TerminalRestore::End();
        throw std::runtime_error("this terminal is not known (TERM=" +
                                 std::string(getenv("TERM") ? getenv("TERM") : "") + ")");
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    if (has_colors()) {
        start_color();
        colour_ = COLOR_PAIRS > 64;
        brightColours_ = COLORS >= 16 && COLOR_PAIRS > 128;
        if (colour_) {
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < (brightColours_ ? 16 : 8); ++fg) {
                    bool bold;
                    const int pair = ColourPairOf(static_cast<uint8_t>(bg << 4 | fg), bold);
                    init_pair(short(pair), short(CursesColour[fg & 7] + (fg & 8 ? 8 : 0)),
                              CursesColour[bg]);
                }
        }
    }
    curs_set(0);
    clear();
    refresh();
    TerminalRestore::SetRunning(Capability("smcup") + Capability("civis"),
                                Capability("sgr0") + Capability("cnorm") + Capability("rmcup"));
}

Terminal::~Terminal() {
    endwin();
    TerminalRestore::End();
}

int Terminal::ColourPairOf(uint8_t attribute, bool& bold) const {
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;
    bold = (fg & 8) && !brightColours_;
    if (brightColours_) return 1 + bg * 16 + fg;
    return 1 + bg * 8 + (fg & 7);
}

void Terminal::DrawCell(int row, int column, uint8_t ch, uint8_t attribute) {
    wchar_t text[2] = {utf8_ ? wchar_t(GlyphCodePoint(ch)) : wchar_t(GlyphAscii(ch)), 0};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool bold = false;
    if (colour_)
        pair = short(ColourPairOf(attribute, bold));
    else {
        // Without colours: the light-on-dark cells as normal, the rest reversed.
        bold = attribute & 0x08;
        if ((attribute & 0x70) > 0x00 && (attribute & 0x07) < 0x07) attrs |= A_REVERSE;
    }
    if (bold) attrs |= A_BOLD;
    if (attribute & 0x80) attrs |= A_BLINK;
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row, column, &cell);
}

void Terminal::DrawAll() {
    shown_.reset();
    clearok(curscr, TRUE);
    erase();
    if (haveWanted_)
        Draw(wanted_);
    else
        refresh();
}

void Terminal::Draw(const ScreenView& view) {
    wanted_ = view;
    haveWanted_ = true;
    const bool fits = LINES >= ScreenRows && COLS >= ScreenColumns;
    if (!fits) {
        if (bigEnough_ || !shown_) {
            erase();
            mvaddstr(0, 0, "vt3 needs a terminal of at least 80 x 25;");
            mvprintw(1, 0, "this one is %d x %d. Make it larger to go on.", COLS, LINES);
            refresh();
        }
        bigEnough_ = false;
        shown_ = view;  // drawn once it fits again
        shown_->cells[0] ^= 0xFF;
        return;
    }
    if (!bigEnough_) {
        bigEnough_ = true;
        erase();
        shown_.reset();
    }
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const int at = (row * ScreenColumns + column) * 2;
            if (shown_ && shown_->cells[at] == view.cells[at] &&
                shown_->cells[at + 1] == view.cells[at + 1])
                continue;
            DrawCell(row, column, view.cells[at], view.cells[at + 1]);
        }
    curs_set(view.cursorVisible ? 1 : 0);
    move(view.cursorRow < ScreenRows ? view.cursorRow : ScreenRows - 1,
         view.cursorColumn < ScreenColumns ? view.cursorColumn : ScreenColumns - 1);
    refresh();
    shown_ = view;
}

void Terminal::HandleEvents() {
    if (TerminalRestore::Resized) {
        TerminalRestore::Resized = 0;
        struct winsize size {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resizeterm(size.ws_row, size.ws_col);
        DrawAll();
    }
    if (TerminalRestore::Resumed) {
        TerminalRestore::Resumed = 0;
        DrawAll();
    }
}

std::vector<KeyStroke> Terminal::ReadKeys(int timeoutMs) {
    using namespace std::chrono;
    const auto Remaining = [](steady_clock::time_point until) {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        return static_cast<int>(left < 0 ? 0 : left + 1);
    };
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        HandleEvents();
        int wait = timeoutMs < 0 ? -1 : Remaining(deadline);
        if (!pending_.empty()) {
            const int escape = Remaining(pendingSince_ + milliseconds(EscapeTimeoutMs));
            if (wait < 0 || escape < wait) wait = escape;
        }
        struct pollfd input {
            STDIN_FILENO, POLLIN, 0
        };
        const int ready = poll(&input, 1, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("reading the terminal: ") + std::strerror(errno));
        }
        if (ready > 0) {
            char bytes[256];
            const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) throw std::runtime_error("the terminal went away");
            if (pending_.empty()) pendingSince_ = steady_clock::now();
            pending_.append(bytes, static_cast<size_t>(n));
        }
        const bool settled = !pending_.empty() &&
                             steady_clock::now() >= pendingSince_ + milliseconds(EscapeTimeoutMs);
        KeyDecoding decoded = DecodeKeys(pending_, settled);
        pending_.erase(0, decoded.used);
        if (!decoded.keys.empty()) return decoded.keys;
        if (timeoutMs >= 0 && steady_clock::now() >= deadline) return {};
    }
}

void Terminal::Bell() {
    beep();
}

void Terminal::Leave() {
    def_prog_mode();
    endwin();
}

void Terminal::Return() {
    reset_prog_mode();
    DrawAll();
}
