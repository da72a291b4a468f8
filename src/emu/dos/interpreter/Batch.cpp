// Batch files: read whole, run line by line with %0-%9 put in; a batch
// file started from a batch file takes its place and does not return.
// Between lines a Ctrl+C asks whether to end the batch job.
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/dos/interpreter/CommandInterpreter.h"
#include "emu/dos/interpreter/CommandLine.h"

namespace {

constexpr size_t ReadChunk = 32768;

// The file's text up to its end-of-file mark (1Ah); nullopt when it cannot be opened.
std::optional<std::string> ReadBatchFile(DosKernel& dos, const DosPath& path) {
    DosResult in = dos.Open(ShownPath(path), 0);
    if (in.carry) return std::nullopt;
    std::string text;
    std::vector<uint8_t> buffer(ReadChunk);
    for (;;) {
        DosResult r = dos.Read(in.ax, buffer.data(), static_cast<uint16_t>(buffer.size()));
        if (r.carry || r.ax == 0) break;
        text.append(reinterpret_cast<const char*>(buffer.data()), r.ax);
    }
    dos.Close(in.ax);
    size_t eof = text.find('\x1A');
    if (eof != std::string::npos) text.resize(eof);
    return text;
}

// A batch line with %0 to %9 replaced by the parameters, %% by %.
std::string WithParameters(const std::string& raw, const std::vector<std::string>& parameters) {
    std::string line;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '9') {
            size_t n = static_cast<size_t>(raw[i + 1] - '0');
            if (n < parameters.size()) line += parameters[n];
            ++i;
        } else if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
            line += '%';
            ++i;
        } else {
            line += raw[i];
        }
    }
    return line;
}

}  // namespace

void CommandInterpreter::RunBatch(const DosPath& first, const std::string& typed,
                                  const std::string& firstArguments) {
    bool echoBefore = echo_;
    bool wasInBatch = inBatch_;
    inBatch_ = true;
    chainedBatch_ = Batch{first, typed, firstArguments};
    while (chainedBatch_ && !exit_ && !dos_.batchJobEnded) {
        Batch batch = *chainedBatch_;
        chainedBatch_.reset();
        std::optional<std::string> text = ReadBatchFile(dos_, batch.path);
        if (!text) {
            Line(dos_, "Batch file missing");
            break;
        }
        RunBatchText(*text, batch.typed, batch.arguments);
    }
    inBatch_ = wasInBatch;
    echo_ = echoBefore;
}

void CommandInterpreter::RunBatchText(const std::string& text, const std::string& typed,
                                      const std::string& arguments) {
    // %0 is the batch file's name as it was typed.
    std::vector<std::string> parameters{typed};
    for (const auto& w : Words(arguments)) parameters.push_back(w);
    size_t start = 0;
    while (start < text.size() && !chainedBatch_ && !exit_ && !dos_.batchJobEnded) {
        AskOnBreak();
        if (dos_.batchJobEnded) return;
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = Trim(WithParameters(raw, parameters));
        if (line.empty() || line[0] == ':') continue;
        if (echo_ && line[0] != '@') {
            dos_.Print("\r\n" + Prompt());
            Line(dos_, line);
        }
        Execute(line);
    }
}

void CommandInterpreter::AskOnBreak() {
    PcHooks& hooks = dos_.pc().hooks();
    Keyboard& keyboard = dos_.pc().keyboard();
    if (!keyboard.TakeBreak(hooks)) return;
    dos_.Print("^C\r\n");
    dos_.Print("Terminate batch job (Y/N)?");
    for (;;) {
        uint8_t ch = keyboard.ReadWait(hooks);
        if (ch == 0) {
            keyboard.ReadWait(hooks);  // the scan code of an extended key
            continue;
        }
        const uint8_t upper = ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 0x20) : ch;
        if (upper != 'Y' && upper != 'N') continue;
        dos_.Print(ch);
        dos_.Print("\r\n");
        if (upper == 'Y') dos_.batchJobEnded = true;
        return;
    }
}
