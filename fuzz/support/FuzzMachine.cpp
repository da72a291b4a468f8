/*
 * Gives the fuzz targets typed keys, input splitting and fixed valid files.
 */
#include "support/FuzzMachine.h"

#include "emu/KeyCodes.h"

namespace {

// Batch lines a job may run before the user is taken to press Ctrl+C.
constexpr size_t PatiencePolls = 2000;

}  // namespace

void FuzzHooks::PollKeys(Keyboard& keyboard) {
    // Counting comes before the test, so the first interruption falls on poll 2000 and the next on
    // 4000.
    if (++polls % PatiencePolls != 0) return;
    keyboard.Push(Keys::Ctrl('C'));
    keyboard.Push(Keys::CharKey('Y'));
}

void TypeAhead(EmulatedPc& pc, std::string_view keys) {
    for (char c : keys) pc.keyboard().Push(Keys::CharKey(c));
}

std::string_view TakeUntil(std::string_view& data, char separator) {
    size_t at = data.find(separator);
    std::string_view head = data.substr(0, at);
    // With "ab\ncd" the caller gets "ab" and `data` becomes "cd"; with no separator the caller
    // gets everything.
    data = at == std::string_view::npos ? std::string_view() : data.substr(at + 1);
    return head;
}

std::vector<uint8_t> PlainTitle() {
    std::vector<uint8_t> file{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    file.resize(7 + 4000, 0x1E);
    return file;
}

std::vector<uint8_t> PlainRecord() {
    std::string text = "EGA\r\n 0 \r\n";
    std::vector<uint8_t> file(text.begin(), text.end());
    file.resize(128, 0x1A);
    return file;
}
