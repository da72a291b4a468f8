// The file layer: file numbers 1 to 4, each with a 128-byte block buffer.
// Every operation records its failure in the error trap; the caller then
// runs the Check. While an error is pending, opens, reads and writes do
// nothing.
#pragma once

#include <stdint.h>

#include "system/Text.h"

enum class FileMode : uint8_t { Input, Output, ReadWrite };

struct FileSlot {
    bool open = false;
    FileMode mode = FileMode::Input;
    uint16_t handle = 0;
    uint8_t buffer[128] = {};
    uint32_t blockPosition = 0;  // a multiple of 128
    uint8_t bufferPosition = 0;  // 0 to 127
    uint8_t bufferLength = 0;    // bytes the last block read delivered
    bool bufferLoaded = false;
    bool bufferDirty = false;
};

struct FileLayerState {
    FileSlot slots[4];
};

extern FileLayerState Files;

void OpenForInput(const Text& name, uint8_t n);
void OpenForOutput(const Text& name, uint8_t n);
void OpenReadWrite(const Text& name, uint8_t n);
// As OpenForOutput, but with DOS's create-new, so that an existing file is
// never emptied: false when the name is taken (a file, hidden or not, or a
// directory stands under it), with nothing recorded.
[[nodiscard]] bool OpenNewForOutput(const Text& name, uint8_t n);
void ReadTextField(uint8_t n, Text& field);
void ReadIntegerField(uint8_t n, int16_t& value);
// One value of 1 to 4 bytes exactly as stored. It counts only when all its
// bytes came: one cut short by the end of the file leaves `destination` as
// it was.
void ReadRawBytes(uint8_t n, void* destination, uint8_t count);
void WriteFileText(uint8_t n, const Text& text);
void WriteFileInteger(uint8_t n, int16_t value);
void WriteFileLineEnd(uint8_t n);
void CloseFile(uint8_t n);
// Closes every open file number in the order 1 to 4, with a Check only after
// a close that fails. False: a recovery point took over.
[[nodiscard]] bool CloseAllFiles();
