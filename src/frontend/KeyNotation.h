// The notation of --keys: printable characters stand for themselves, named
// keys are written in angle brackets ("<Enter>", "<F1>", "<Ctrl+C>", "<<>").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "emu/Keyboard.h"

// nullopt with `error` naming the part that is not understood.
std::optional<std::vector<KeyStroke>> ParseKeyNotation(const std::string& text, std::string& error);
