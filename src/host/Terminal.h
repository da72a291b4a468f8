// The user's terminal as the PC's screen and keyboard: video memory drawn
// with ncurses on the alternate screen, input bytes decoded into PC keys.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/Keyboard.h"
#include "host/ScreenView.h"

class Terminal {
  public:
    // Takes over the terminal on standard input and output; throws
    // std::runtime_error when there is none.
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Draws what changed since the last call and shows it.
    void Draw(const ScreenView& view);
    // Keys typed; waits up to `timeoutMs` for the first (-1: until one comes).
    std::vector<KeyStroke> ReadKeys(int timeoutMs);
    void Bell();
    // Hands the terminal to another program for a while, and takes it back.
    void Leave();
    void Return();

  private:
    void HandleEvents();
    void DrawAll();
    void DrawCell(int row, int column, uint8_t ch, uint8_t attribute);
    int ColourPairOf(uint8_t attribute, bool& bold) const;

    bool utf8_ = true;
    bool colour_ = false;
    bool brightColours_ = false;
    bool bigEnough_ = true;
    std::optional<ScreenView> shown_;  // what the terminal holds
    ScreenView wanted_;                // what it should hold
    bool haveWanted_ = false;
    std::string pending_;  // input bytes of a key still arriving
    std::chrono::steady_clock::time_point pendingSince_;
};
