#include "launcher/FileLayer.h"

#include "flow/ErrorTrap.h"
#include "pc/Machine.h"
#include "system/DirectoryServices.h"
#include "system/ErrorReport.h"

FileLayerState Files;

namespace {

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t EndMark = 0x1A;
constexpr uint16_t BlockSize = 128;
constexpr uint16_t InvalidFunction = 0x01;

bool ValidNumber(uint8_t n) {
    if (n >= 1 && n <= 4) return true;
    Record(BadFileNumber, n);
    return false;
}

// The slot of an open file number, or null once the reason is recorded.
FileSlot* OpenSlot(uint8_t n) {
    if (!ValidNumber(n)) return nullptr;
    FileSlot& slot = Files.slots[n - 1];
    if (slot.open) return &slot;
    Record(FileNotOpen, n);
    return nullptr;
}

FileSlot* ClosedSlot(uint8_t n) {
    if (ErrorPending() || !ValidNumber(n)) return nullptr;
    FileSlot& slot = Files.slots[n - 1];
    if (!slot.open) return &slot;
    Record(FileAlreadyOpen, n);
    return nullptr;
}

FileSlot* ReadableSlot(uint8_t n) {
    if (ErrorPending()) return nullptr;
    FileSlot* slot = OpenSlot(n);
    if (slot && slot->mode == FileMode::Output) {
        Record(WriteOnly, n);
        return nullptr;
    }
    return slot;
}

FileSlot* WritableSlot(uint8_t n) {
    if (ErrorPending()) return nullptr;
    FileSlot* slot = OpenSlot(n);
    if (slot && slot->mode == FileMode::Input) {
        Record(ReadOnly, n);
        return nullptr;
    }
    return slot;
}

void Opened(uint8_t n, FileMode mode, DosResult result) {
    if (result.carry) {
        RecordDosError(result.ax, n);
        return;
    }
    FileSlot& slot = Files.slots[n - 1];
    slot.open = true;
    slot.mode = mode;
    slot.handle = result.ax;
    slot.blockPosition = 0;
    slot.bufferPosition = 0;
    slot.bufferLength = 0;
    slot.bufferLoaded = false;
    slot.bufferDirty = false;
}

// DOS 2 knows no sharing modes; later versions are asked not to lock others out.
uint8_t SharingMode() {
    return (Pc().DosVersion() & 0xFF) >= 3 ? 0x40 : 0x00;
}

bool WriteBlock(FileSlot& slot, uint8_t n, uint16_t count) {
    if (Pc().DosSeek(slot.handle, 0, slot.blockPosition).carry) {
        Record(FatalNetwork, n);
        return false;
    }
    DosResult written = Pc().DosWrite(slot.handle, slot.buffer, count);
    if (written.carry) {
        Record(FatalNetwork, n);
        return false;
    }
    if (written.ax < count) {
        Record(DiskFull, n);
        return false;
    }
    return true;
}

bool LoadBlock(FileSlot& slot, uint8_t n) {
    DosResult read = Pc().DosRead(slot.handle, slot.buffer, BlockSize);
    if (read.carry) {
        Record(FatalNetwork, n);
        return false;
    }
    slot.bufferLength = read.ax < BlockSize ? static_cast<uint8_t>(read.ax) : BlockSize;
    slot.bufferLoaded = true;
    return true;
}

// A block that could not be written is given up, so that closing the file
// does not try to write it once more.
bool NextBlock(FileSlot& slot, uint8_t n) {
    bool ok = !slot.bufferDirty || WriteBlock(slot, n, BlockSize);
    slot.blockPosition += BlockSize;
    slot.bufferPosition = 0;
    slot.bufferLength = 0;
    slot.bufferLoaded = false;
    slot.bufferDirty = false;
    return ok;
}

// Only the bytes the last DOS read delivered count as data: a file whose
// length is not a multiple of 128 ends where DOS says it ends.
bool TakeByte(FileSlot& slot, uint8_t n, uint8_t& byte) {
    if (!slot.bufferLoaded && !LoadBlock(slot, n)) return false;
    if (slot.bufferPosition >= slot.bufferLength) {
        Record(EndOfFile, n);
        return false;
    }
    byte = slot.buffer[slot.bufferPosition++];
    if (slot.bufferPosition == BlockSize) return NextBlock(slot, n);
    return true;
}

bool PutByte(FileSlot& slot, uint8_t n, uint8_t byte) {
    // A file open for both keeps the bytes of the block that are not overwritten.
    if (slot.mode == FileMode::ReadWrite && !slot.bufferLoaded && !LoadBlock(slot, n)) return false;
    slot.buffer[slot.bufferPosition++] = byte;
    slot.bufferDirty = true;
    if (slot.bufferPosition > slot.bufferLength) slot.bufferLength = slot.bufferPosition;
    if (slot.bufferPosition == BlockSize) return NextBlock(slot, n);
    return true;
}

void WriteBytes(uint8_t n, const void* bytes, uint8_t count) {
    FileSlot* slot = WritableSlot(n);
    if (!slot) return;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    for (uint8_t i = 0; i < count; ++i)
        if (!PutByte(*slot, n, from[i])) return;
}

bool Finish(FileSlot& slot, uint8_t n) {
    if (!slot.bufferDirty) return true;
    if (slot.mode == FileMode::Output) {
        for (uint16_t i = slot.bufferPosition; i < BlockSize; ++i) slot.buffer[i] = EndMark;
        return WriteBlock(slot, n, BlockSize);
    }
    // Never met by this program: written bytes of a file open for both are
    // kept rather than dropped, without padding.
    return WriteBlock(slot, n, slot.bufferLength);
}

// False when the close recorded an error.
bool CloseNumber(uint8_t n) {
    FileSlot* slot = OpenSlot(n);
    if (!slot) return false;
    bool ok = Finish(*slot, n);
    slot->open = false;
    slot->bufferDirty = false;
    if (Pc().DosClose(slot->handle).carry) {
        Record(FileNotFound, n);
        ok = false;
    }
    return ok;
}

}  // namespace

void OpenForInput(const Text& name, uint8_t n) {
    if (!ClosedSlot(n)) return;
    Opened(n, FileMode::Input, Pc().DosOpen(name.Chars(), SharingMode()));
}

void OpenForOutput(const Text& name, uint8_t n) {
    if (!ClosedSlot(n)) return;
    Opened(n, FileMode::Output, Pc().DosCreate(name.Chars(), 0x20));
}

bool OpenNewForOutput(const Text& name, uint8_t n) {
    if (!ClosedSlot(n)) return true;
    // The name is looked at before the create: each DOS refuses a taken name
    // with an error of its own (50h, 05h, 02h under DOSBox for a directory,
    // where its disk-image driver also adds a file entry of the same name).
    if (FindName(name)) return false;
    DosResult result = Pc().DosCreateNew(name.Chars(), 0x20);
    // DOS 2 has no create-new; nothing stands under the name.
    if (result.carry && result.ax == InvalidFunction) result = Pc().DosCreate(name.Chars(), 0x20);
    Opened(n, FileMode::Output, result);
    return true;
}

void OpenReadWrite(const Text& name, uint8_t n) {
    if (!ClosedSlot(n)) return;
    DosResult result = Pc().DosOpen(name.Chars(), static_cast<uint8_t>(SharingMode() | 0x02));
    if (result.carry) result = Pc().DosCreate(name.Chars(), 0x20);
    Opened(n, FileMode::ReadWrite, result);
}

void ReadTextField(uint8_t n, Text& field) {
    FileSlot* slot = ReadableSlot(n);
    if (!slot) return;
    field.Clear();
    uint8_t byte;
    if (!TakeByte(*slot, n, byte)) return;
    if (byte == LineFeed && !TakeByte(*slot, n, byte)) return;
    if (byte == EndMark || byte == 0) {
        Record(EndOfFile, n);
        return;
    }
    while (byte == ' ')
        if (!TakeByte(*slot, n, byte)) return;
    if (byte == '"') {
        for (;;) {
            if (!TakeByte(*slot, n, byte)) return;
            if (byte == '"') break;
            field.Append(static_cast<char>(byte));
        }
        if (!TakeByte(*slot, n, byte)) return;
    }
    while (byte != ',' && byte != CarriageReturn) {
        field.Append(static_cast<char>(byte));
        if (!TakeByte(*slot, n, byte)) return;
    }
}

void ReadIntegerField(uint8_t n, int16_t& value) {
    FileSlot* slot = ReadableSlot(n);
    if (!slot) return;
    uint8_t byte;
    if (!TakeByte(*slot, n, byte)) return;
    if (byte == LineFeed && !TakeByte(*slot, n, byte)) return;
    // The field's bytes are converted as they come: blanks, a sign, digits.
    enum class Phase : uint8_t { Blanks, Digits, Done } phase = Phase::Blanks;
    bool negative = false;
    uint16_t magnitude = 0;
    uint8_t kept = 0;
    while (byte != ',' && byte != CarriageReturn) {
        if (kept < 254) {
            ++kept;
            bool digit = byte >= '0' && byte <= '9';
            if (phase == Phase::Blanks && byte != ' ') {
                phase = Phase::Done;
                if (byte == '+' || byte == '-') {
                    negative = byte == '-';
                    phase = Phase::Digits;
                } else if (digit) {
                    magnitude = static_cast<uint16_t>(byte - '0');
                    phase = Phase::Digits;
                }
            } else if (phase == Phase::Digits) {
                if (digit)
                    magnitude = static_cast<uint16_t>(magnitude * 10 + (byte - '0'));
                else
                    phase = Phase::Done;
            }
        }
        if (!TakeByte(*slot, n, byte)) return;
    }
    value = static_cast<int16_t>(negative ? static_cast<uint16_t>(0u - magnitude) : magnitude);
}

void ReadRawBytes(uint8_t n, void* destination, uint8_t count) {
    FileSlot* slot = ReadableSlot(n);
    if (!slot) return;
    uint8_t value[4];
    if (count > sizeof value) count = sizeof value;
    for (uint8_t i = 0; i < count; ++i)
        if (!TakeByte(*slot, n, value[i])) return;
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (uint8_t i = 0; i < count; ++i) to[i] = value[i];
}

void WriteFileText(uint8_t n, const Text& text) {
    WriteBytes(n, text.bytes, text.length);
}

void WriteFileInteger(uint8_t n, int16_t value) {
    static Text form;
    form.Clear();
    AppendNumber(form, value);
    WriteBytes(n, form.bytes, form.length);
}

void WriteFileLineEnd(uint8_t n) {
    static const uint8_t lineEnd[2] = {CarriageReturn, LineFeed};
    WriteBytes(n, lineEnd, 2);
}

void CloseFile(uint8_t n) {
    (void)CloseNumber(n);
}

bool CloseAllFiles() {
    for (uint8_t n = 1; n <= 4; ++n)
        if (Files.slots[n - 1].open && !CloseNumber(n) && !Check()) return false;
    return true;
}
