#include "launcher/TitleImage.h"

#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "launcher/FileLayer.h"
#include "pc/Machine.h"
#include "pc/Placement.h"
#include "system/ErrorReport.h"

namespace {

VT3_LOAD_AREA alignas(2) uint8_t LoadArea[LoadAreaSize];

constexpr uint8_t TitleMarker = 0xFD;
// The text page the picture may cover: 80 x 25 cells of two bytes.
constexpr uint32_t TextPageBytes = 80 * 25 * 2;

const char* const TitleImage = "VX3.SCR";

uint16_t HeaderWord(const uint8_t* header, uint8_t at) {
    return static_cast<uint16_t>(header[at] | (header[at + 1] << 8));
}

// Reads the file whole into `destination`: a 7-byte header whose first byte
// must be FDh, then as many data bytes as the header's length says. Every
// failure is recorded with file number 0.
void WholeFileLoad(const char* name, uint8_t* destination) {
    const DosResult opened = Pc().DosOpen(name, 0);
    if (opened.carry) {
        RecordDosError(opened.ax, 0);
        return;
    }
    const uint16_t handle = opened.ax;
    uint8_t header[7];
    uint8_t failure = 0;
    DosResult r = Pc().DosRead(handle, header, sizeof header);
    if (r.carry) {
        failure = MapDosError(r.ax);
    } else if (r.ax < sizeof header) {
        failure = EndOfFile;
    } else if (header[0] != TitleMarker) {
        failure = DiskError;
    } else {
        // The load area is all there is: a longer picture is cut short.
        uint16_t length = HeaderWord(header, 5);
        if (length > LoadAreaSize) length = LoadAreaSize;
        r = Pc().DosRead(handle, destination, length);
        if (r.carry)
            failure = MapDosError(r.ax);
        else if (r.ax < length)
            failure = EndOfFile;
    }
    r = Pc().DosClose(handle);
    if (!failure && r.carry) failure = MapDosError(r.ax);
    if (failure) Record(failure, 0);
}

// Two bytes at a time straight into video memory, never past the loaded
// area nor past the text page; an odd last byte has no cell and is left out.
void CopyPicture(uint16_t offset, uint16_t length) {
    for (uint32_t i = 0; i + 1 < length && i + 1 < LoadAreaSize; i += 2) {
        const uint32_t cell = offset + i;
        if (cell + 1 >= TextPageBytes) break;
        Pc().PokeByte(State.VideoSegment, static_cast<uint16_t>(cell), LoadArea[i]);
        Pc().PokeByte(State.VideoSegment, static_cast<uint16_t>(cell + 1), LoadArea[i + 1]);
    }
}

}  // namespace

void ClearLoadArea() {
    for (uint8_t& b : LoadArea) b = 0;
}

void ShowTitleImage() {
    // No recovery point is armed yet: every failure here meets the standard
    // report, and its Continue goes on with the next operation.
    uint8_t marker;
    uint16_t segment;
    uint16_t offset = 0, length = 0;
    OpenReadWrite(TitleImage, 1);
    (void)Check();
    ReadRawBytes(1, &marker, 1);
    ReadRawBytes(1, &segment, 2);
    ReadRawBytes(1, &offset, 2);
    ReadRawBytes(1, &length, 2);
    (void)Check();
    CloseFile(1);
    (void)Check();
    WholeFileLoad(TitleImage, LoadArea);
    (void)Check();

    CopyPicture(offset, length);

    MoveCursor(24, 27);
    WriteText("Press any key to continue");
    Text key;
    do {
        ReadKeyNoWait(key);
    } while (key.Empty());
}
