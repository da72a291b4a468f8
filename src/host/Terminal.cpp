#include "host/Terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "frontend/Glyphs.h"
#include "host/AcsGlyphs.h"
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

std::string TermName() {
    const char* term = std::getenv("TERM");
    return term ? term : "";
}

// Refuses, before anything is changed, a terminal ncurses does not know and
// one that cannot place the cursor (TERM=dumb), where nothing can be drawn.
void CheckTerminalType() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
        throw std::runtime_error("this terminal is not known (TERM=" + TermName() + ")");
    const bool addressable = !Capability("cup").empty();
    del_curterm(cur_term);
    if (!addressable)
        throw std::runtime_error("this terminal cannot place the cursor (TERM=" + TermName() +
                                 "); vt3 needs one that can, such as xterm, screen or linux");
}

// The way out, on the row below the screen where there is one to spare,
// and in the terminal's title.
constexpr const char* HintUtf8 = "Ctrl+] q quits \u00B7 Ctrl+] s saves the screen";
constexpr const char* HintAscii = "Ctrl+] q quits - Ctrl+] s saves the screen";
constexpr const char* Title = "vt3 (Ctrl+] q quits)";

// The sequences that set the terminal's title and put the old one back:
// the status line where terminfo has one, else xterm's title sequence and
// its title stack on the terminals known to take them.
std::pair<std::string, std::string> TitleSequences() {
    const std::string toStatus = Capability("tsl"), fromStatus = Capability("fsl");
    if (!toStatus.empty() && !fromStatus.empty() && tigetflag(const_cast<char*>("hs")) > 0)
        return {toStatus + Title + fromStatus, ""};
    const std::string term = TermName();
    for (const char* family : {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty",
                               "vte", "gnome", "konsole", "st-"})
        if (term.compare(0, std::strlen(family), family) == 0)
            return {std::string("\033[22;0t\033]2;") + Title + "\007", "\033[23;0t"};
    return {};
}

bool IsBlank(uint8_t ch) {
    return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

// Without colours a cell is lit or dark in its foreground and background.
// A glyph that is itself solid (the full and half blocks) shows exactly
// those, so it is drawn as the block of its lit parts, never in reverse
// video, where a block would take the dark colour. 0: not such a glyph.
constexpr uint8_t FullBlock = 0xDB;
constexpr uint8_t NoBlock = 0x20;
uint8_t SolidGlyphWithoutColours(uint8_t ch, bool foregroundLit, bool backgroundLit) {
    // Each half block, and the half block of the other half.
    constexpr uint8_t halves[][2] = {{0xDC, 0xDF}, {0xDD, 0xDE}, {0xDE, 0xDD}, {0xDF, 0xDC}};
    if (ch == FullBlock) return foregroundLit ? FullBlock : NoBlock;
    for (const auto& half : halves)
        if (ch == half[0]) {
            if (foregroundLit == backgroundLit) return foregroundLit ? FullBlock : NoBlock;
            return foregroundLit ? half[0] : half[1];
        }
    return 0;
}

// https://no-color.org: set and not empty, no colours.
bool NoColourAsked() {
    const char* value = std::getenv("NO_COLOR");
    return value && *value;
}

// Only a stack overflow of the real kind shows that the handlers have a
// stack of their own; the terminal tests ask for one.
volatile bool overflowEnough = false;
[[gnu::noinline]] int Overflow(int depth) {
    if (overflowEnough) return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return Overflow(depth + 1) + frame[0];
}

}  // namespace

void Terminal::Check() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("no terminal to draw the screen in (use --headless with --keys)");
    CheckTerminalType();
}

Terminal::Terminal() {
    Check();
    TerminalRestore::Begin(STDIN_FILENO, STDOUT_FILENO);
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        TerminalRestore::End();
        throw std::runtime_error("this terminal is not known (TERM=" + TermName() + ")");
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    if (!NoColourAsked() && has_colors() && start_color() == OK && COLORS >= 8 &&
        COLOR_PAIRS >= 64) {
        // The PC's light grey on black is the terminal's own pair, and black
        // its own background, so that clearing costs a single sequence.
        const short black =
            use_default_colors() == OK ? static_cast<short>(-1) : static_cast<short>(COLOR_BLACK);
        colour_ = true;
        foregrounds_ = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < foregrounds_; ++fg) {
                const short pair = PairOf(fg, bg);
                if (pair != 0)
                    init_pair(pair, static_cast<short>(CursesColour[fg & 7] + (fg & 8 ? 8 : 0)),
                              bg == 0 ? black : CursesColour[bg]);
            }
    }
    curs_set(0);
    leaveok(stdscr, TRUE);
    clear();
    refresh();
    std::tie(titleOn_, titleOff_) = TitleSequences();
    putp(titleOn_.c_str());
    std::fflush(stdout);
    TerminalRestore::SetRunning(
        Capability("smcup") + Capability("civis") + titleOn_,
        Capability("sgr0") + Capability("cnorm") + Capability("rmcup") + titleOff_);
    if (std::getenv("VT3_TEST_STACK_OVERFLOW")) Overflow(0);
}

Terminal::~Terminal() {
    endwin();
    std::fputs(titleOff_.c_str(), stdout);
    std::fflush(stdout);
    TerminalRestore::End();
}

short Terminal::PairOf(int foreground, int background) const {
    // Pair 0 is the terminal's own colours, kept for light grey on black.
    const int pair = background * foregrounds_ + foreground;
    return static_cast<short>(pair == 7 ? 0 : pair == 0 ? 7 : pair);
}

// A blank shows only its background, so it keeps the foreground, bold and
// blink of the cell before it: fewer colour changes to send.
struct Terminal::CellRun {
    int foreground = 7;
    attr_t look = A_NORMAL;
};

bool Terminal::ShowTooSmall(const ScreenView& view) {
    const bool draw = bigEnough_ || !shown_;
    if (draw) {
        erase();
        mvaddstr(0, 0, "vt3 needs a terminal of at least 80 x 25;");
        mvprintw(1, 0, "this one is %d x %d. Make it larger to go on.", COLS, LINES);
        mvaddstr(2, 0, "Keys typed meanwhile are dropped.");
        refresh();
    }
    bigEnough_ = false;
    shown_ = view;  // drawn once it fits again
    shown_->cells[0] ^= 0xFF;
    return draw;
}

void Terminal::DrawCell(int row, int column, uint8_t ch, uint8_t attribute, CellRun& run) const {
    int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 7;
    const uint8_t solid = colour_ ? 0 : SolidGlyphWithoutColours(ch, fg != 0, bg != 0);
    if (solid) ch = solid;
    const bool blank = IsBlank(ch);
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (blank) {
        fg = run.foreground;
        attrs = run.look;
    } else {
        if (attribute & 0x80) attrs |= A_BLINK;
        if ((fg & 8) && (!colour_ || foregrounds_ < 16)) attrs |= A_BOLD;
        run.foreground = fg;
        run.look = attrs;
    }
    if (colour_) {
        pair = PairOf(foregrounds_ < 16 ? fg & 7 : fg, bg);
    } else if (!solid && bg != 0 && (attribute & 0x07) < 0x07) {
        // Without colours: the light-on-dark cells as normal, the rest reversed.
        attrs |= A_REVERSE;
    }
    wchar_t text[2] = {L' ', 0};
    if (!blank) {
        if (utf8_) {
            text[0] = static_cast<wchar_t>(GlyphCodePoint(ch));
        } else if (const char letter = AcsLetter(ch)) {
            // The terminal's own line and block glyph, or ncurses' ASCII
            // stand-in where it has none.
            const chtype acs = NCURSES_ACS(letter);
            text[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
            attrs |= acs & A_ATTRIBUTES;
        } else {
            text[0] = static_cast<wchar_t>(GlyphAscii(ch));
        }
    }
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row + top_, column + left_, &cell);
}

bool Terminal::Draw(const ScreenView& view) {
    wanted_ = view;
    haveWanted_ = true;
    if (LINES < ScreenRows || COLS < ScreenColumns) return ShowTooSmall(view);
    // A larger terminal has the screen in its middle.
    const int top = (LINES - ScreenRows) / 2, left = (COLS - ScreenColumns) / 2;
    if (!bigEnough_ || top != top_ || left != left_) {
        bigEnough_ = true;
        top_ = top;
        left_ = left;
        erase();
        shown_.reset();
    }
    if (!shown_ && top_ + ScreenRows < LINES) {
        const char* hint = utf8_ ? HintUtf8 : HintAscii;
        const int width = static_cast<int>(std::strlen(HintAscii));
        attr_set(A_DIM, 0, nullptr);
        mvaddstr(top_ + ScreenRows, left_ + (ScreenColumns - width) / 2, hint);
        attr_set(A_NORMAL, 0, nullptr);
    }
    bool changed = false;
    CellRun run;
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const int at = (row * ScreenColumns + column) * 2;
            const uint8_t ch = view.cells[at], attribute = view.cells[at + 1];
            if (shown_ && shown_->cells[at] == ch && shown_->cells[at + 1] == attribute) continue;
            changed = true;
            DrawCell(row, column, ch, attribute, run);
        }
    if (!shown_ || view.cursorVisible != shown_->cursorVisible ||
        view.cursorRow != shown_->cursorRow || view.cursorColumn != shown_->cursorColumn)
        changed = true;
    curs_set(view.cursorVisible ? 1 : 0);
    // A hidden cursor is left wherever the drawing ended: no moves for it.
    leaveok(stdscr, view.cursorVisible ? FALSE : TRUE);
    if (view.cursorVisible)
        move(top_ + (view.cursorRow < ScreenRows ? view.cursorRow : ScreenRows - 1),
             left_ + (view.cursorColumn < ScreenColumns ? view.cursorColumn : ScreenColumns - 1));
    if (changed) refresh();
    shown_ = view;
    return changed;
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

void Terminal::TakeKeys(bool settled, TerminalInput& input) {
    for (;;) {
        // The bytes before a host key are whole keys: a sequence cut short
        // by it is taken as the keys it spells.
        const size_t prefix = pending_.find(static_cast<char>(HostKeyPrefix));
        const std::string_view before(pending_.data(),
                                      prefix == std::string::npos ? pending_.size() : prefix);
        const KeyDecoding decoded = DecodeKeys(before, settled || prefix != std::string::npos);
        input.keys.insert(input.keys.end(), decoded.keys.begin(), decoded.keys.end());
        pending_.erase(0, decoded.used);
        if (prefix == std::string::npos) return;
        const std::string_view second = std::string_view(pending_).substr(1);
        const size_t length = FirstKeyLength(second, settled);
        if (length == 0) return;  // the second key is still to come
        const auto command =
            length == 1 ? HostCommandFor(static_cast<uint8_t>(second[0])) : std::nullopt;
        if (!command)
            Bell();
        else if (*command == HostCommand::TypePrefix)
            input.keys.push_back(KeyStroke{HostKeyPrefix, 0x1B});
        else
            input.commands.push_back(*command);
        pending_.erase(0, 1 + length);
    }
}

TerminalInput Terminal::ReadKeys(int timeoutMs) {
    using namespace std::chrono;
    // Milliseconds left until `until`, rounded up so that poll() does not
    // wake before it.
    const auto Remaining = [](steady_clock::time_point until) {
        const auto left = duration_cast<microseconds>(until - steady_clock::now()).count();
        return static_cast<int>(left <= 0 ? 0 : (left + 999) / 1000);
    };
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const std::string prefixAlone(1, static_cast<char>(HostKeyPrefix));
    TerminalInput input;
    bool looked = false;  // the terminal asked at least once
    for (;;) {
        HandleEvents();
        const bool settled = !pending_.empty() &&
                             steady_clock::now() >= pendingSince_ + milliseconds(EscapeTimeoutMs);
        TakeKeys(settled, input);
        // Keys typed at the too-small notice would answer a question no
        // one can see: they are dropped, with a bell. The host key still works.
        if (!bigEnough_ && !input.keys.empty()) {
            input.keys.clear();
            Bell();
        }
        if (!input.Empty()) return input;
        if (looked && timeoutMs >= 0 && steady_clock::now() >= deadline) return input;
        looked = true;
        int wait = timeoutMs < 0 ? -1 : Remaining(deadline);
        // A key still arriving is waited for a little; the host key's second
        // key for as long as it takes.
        if (!pending_.empty() && pending_ != prefixAlone) {
            const int escape = Remaining(pendingSince_ + milliseconds(EscapeTimeoutMs));
            if (wait < 0 || escape < wait) wait = escape;
        }
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {TerminalRestore::WakeFd(), POLLIN, 0}};
        const int ready = poll(fds, fds[1].fd < 0 ? 1 : 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("reading the terminal: ") + std::strerror(errno));
        }
        if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) TerminalRestore::DrainWake();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char bytes[256];
            const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) throw std::runtime_error("the terminal went away");
            if (pending_.empty() || pending_ == prefixAlone) pendingSince_ = steady_clock::now();
            pending_.append(bytes, static_cast<size_t>(n));
        }
    }
}

void Terminal::Bell() {
    beep();
}

void Terminal::Suspend() {
    raise(SIGTSTP);
}

void Terminal::Leave(bool watch) {
    def_prog_mode();
    endwin();
    awayPrefix_ = false;
    if (!watch) return;
    // The shell's modes but for echo and lines: what is typed is not shown
    // and reaches vt3 at once. Ctrl+C still interrupts.
    struct termios modes {};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

bool Terminal::QuitTypedAway() {
    for (;;) {
        struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return false;
        uint8_t bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (awayPrefix_ && HostCommandFor(bytes[i]) == HostCommand::Quit) return true;
            awayPrefix_ = !awayPrefix_ && bytes[i] == HostKeyPrefix;
        }
    }
}

void Terminal::Return() {
    // Keys typed in this terminal meanwhile were meant for the other program.
    tcflush(STDIN_FILENO, TCIFLUSH);
    pending_.clear();
    reset_prog_mode();
    DrawAll();
}
