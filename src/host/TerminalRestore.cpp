/*
 * Keeps two sets of terminal modes, the user's and the running screen's, and switches between them
 * from signal handlers or on request. Begin saves the first set and installs the handlers;
 * SetRunning, called once the screen is set up, saves the second with the bytes that enter and
 * leave it. The handlers share this state through file-level variables and report to the main loop
 * with a flag and a byte in a pipe.
 */
#include "host/TerminalRestore.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace TerminalRestore {

volatile std::sig_atomic_t Resized = 0;
volatile std::sig_atomic_t Resumed = 0;

namespace {

int terminalFd = -1;  // the modes are read and set here
int outputFd = -1;    // the byte sequences go here
int wakePipe[2] = {-1, -1};
struct termios original;
struct termios running;
// False until SetRunning has read the modes; a stop before then resumes without setting modes, and
// with no bytes to send.
bool haveRunning = false;
// Fixed buffers, since a handler may not allocate.
char enterBytes[256];
size_t enterLength = 0;
char leaveBytes[256];
size_t leaveLength = 0;
// The handlers' own stack: a crash by stack overflow has none left.
alignas(16) char handlerStack[64 * 1024];

// Every signal whose default action ends the process (the real-time ones are
// added at run time).
const int EndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,  SIGUSR1,   SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGPROF, SIGVTALRM,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

template <typename Each>
void ForEachEndingSignal(Each each) {
    for (int sig : EndingSignals) each(sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
#endif
}

// A partial write goes on from where it stopped and an interrupted one is retried; another error
// drops the rest.
void WriteAll(const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(outputFd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void Wake() {
    const int saved = errno;
    // The pipe does not block: when it is full this write fails instead of hanging the handler,
    // and the bytes already there wake the reader anyway.
    if (wakePipe[1] >= 0) (void)!write(wakePipe[1], "w", 1);
    errno = saved;
}

void OnEndingSignal(int sig) {
    Restore();
    // SA_RESETHAND gave the signal its default action back; SA_NODEFER lets
    // it through at once.
    raise(sig);
}

void OnStop(int) {
    const int saved = errno;
    Restore();
    signal(SIGTSTP, SIG_DFL);
    // SIGTSTP is blocked while its own handler runs, so without unblocking it the raise below
    // would stay pending and the process would not stop here.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Here again after SIGCONT.
    struct sigaction again {};
    again.sa_handler = OnStop;
    again.sa_flags = SA_ONSTACK;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    if (haveRunning) tcsetattr(terminalFd, TCSADRAIN, &running);
    WriteAll(enterBytes, enterLength);
    // The flag goes up before the byte is sent, so a reader woken by the pipe finds it set.
    Resumed = 1;
    Wake();
    errno = saved;
}

void OnResize(int) {
    Resized = 1;
    Wake();
}

void Copy(const std::string& from, char* to, size_t& length) {
    // Longer sequences are cut: 300 bytes are stored as 255. No terminator is added, as WriteAll
    // goes by the length.
    length = from.size() < 255 ? from.size() : 255;
    memcpy(to, from.data(), length);
}

void Handle(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

void Begin(int fd, int output) {
    terminalFd = fd;
    outputFd = output;
    tcgetattr(fd, &original);
    // End leaves the pipe open, so a second Begin reuses it. If it cannot be made, both ends are
    // -1 and Wake writes nothing.
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, nullptr);
    ForEachEndingSignal([](int sig) { Handle(sig, OnEndingSignal, SA_RESETHAND | SA_NODEFER); });
    Handle(SIGTSTP, OnStop, 0);
    Handle(SIGWINCH, OnResize, 0);
}

void SetRunning(const std::string& enter, const std::string& leave) {
    haveRunning = tcgetattr(terminalFd, &running) == 0;
    Copy(enter, enterBytes, enterLength);
    Copy(leave, leaveBytes, leaveLength);
}

void Restore() {
    // After End there is no terminal to restore, and this does nothing.
    if (terminalFd < 0) return;
    WriteAll(leaveBytes, leaveLength);
    tcsetattr(terminalFd, TCSADRAIN, &original);
}

void End() {
    if (terminalFd >= 0) tcsetattr(terminalFd, TCSADRAIN, &original);
    ForEachEndingSignal([](int sig) { signal(sig, SIG_DFL); });
    signal(SIGTSTP, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    terminalFd = -1;
}

int WakeFd() {
    return wakePipe[0];
}

void DrainWake() {
    char bytes[64];
    // Reading stops when the empty pipe returns an error, which relies on O_NONBLOCK.
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
}

}  // namespace TerminalRestore
