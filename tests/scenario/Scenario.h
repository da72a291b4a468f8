// A whole run of the program on the emulated PC: memory volumes as drives, a
// key script, an adapter profile; what the run showed and wrote is kept for
// the test to look at.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/KeyCodes.h"
#include "emu/dos/MemoryVolume.h"

struct Screen {
    std::vector<uint8_t> cells;  // 4000 bytes: character, attribute

    std::string Row(int row) const;  // the 80 characters of a row
    std::string Text() const;        // all rows, each ending in '\n', trailing blanks cut
    uint8_t Attribute(int row, int column) const { return cells[(row * 80 + column) * 2 + 1]; }
    uint8_t Char(int row, int column) const { return cells[(row * 80 + column) * 2]; }
};

class Scenario : public PcHooks {
  public:
    Scenario();

    // Typed ahead, in order: each character as the key that types it ("\r" is
    // Enter, "\x1b" ESC), or one key given by its codes.
    Scenario& Keys(const std::string& keys);
    Scenario& Key(KeyStroke key);
    Scenario& Adapter(AdapterProfile profile, SecondDisplay second = SecondDisplay::None);
    Scenario& Start(const std::string& path);
    Scenario& Floppy(char drive, uint16_t verifyAx);
    Scenario& Space(char drive, FreeSpace answer);

    RunOutcome Run();

    // After the run.
    Screen Now() const;  // the screen as the run left it
    // The screen text at each key taken, one after the other: the whole
    // dialogue in order, even the parts that scrolled or were cleared away.
    std::string Transcript() const;
    std::vector<uint8_t> File(const std::shared_ptr<Volume>& v, const std::string& path) const;
    bool Exists(const std::shared_ptr<Volume>& v, const std::string& path) const;

    std::shared_ptr<MemoryVolume> a, c;
    PcConfig config;
    std::unique_ptr<EmulatedPc> pc;

    // What the run did, in order.
    std::vector<std::string> commands;     // command lines handed to the interpreter
    std::vector<Screen> screensAtCommand;  // the screen just before each command ran
    std::vector<Screen> screensAtKey;      // the screen as each key was taken
    std::vector<uint32_t> tones;           // frequencies, in order
    // Called as each command is handed over, before it runs (to look at files).
    std::function<void(const std::string&)> onCommand;
    // Called as each key is taken, with its place among the keys taken (from
    // 0), before the program acts on it (to change a drive mid-dialogue).
    std::function<void(size_t)> onKey;

    // PcHooks
    void CommandHanded(const std::string& line) override;
    void ToneStarted(uint32_t frequency) override;
    void KeyTaken(const std::vector<uint8_t>& bytes) override;

  private:
    std::vector<KeyStroke> keys_;
};

// The installer's opening screen, row by row, up to its question.
const std::vector<std::string>& IntroductionScreen();

std::vector<uint8_t> Bytes(const std::string& s);
// A text file as the program writes it: the text, then 1Ah up to 128 bytes.
std::vector<uint8_t> Padded(const std::string& text);
// A title picture file: the header (marker, segment, offset, length) and data.
std::vector<uint8_t> TitleFile(uint16_t offset, const std::vector<uint8_t>& data,
                               uint16_t segment = 0xB800, uint8_t marker = 0xFD);
