/*
 * Saves and reloads the adapter name and in-game flag through file number 1, checking for errors
 * after each stage so that a failure stops the sequence. Reading and writing must keep the same
 * field order.
 */
#include "launcher/LaunchRecord.h"

#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "launcher/FileLayer.h"

namespace {
// Kept out of the stack, which is small in real mode.
Text recordName;

const Text& RecordName() {
    recordName.Assign("VX3.DAT");
    return recordName;
}
}  // namespace

bool ReadLaunchRecord() {
    OpenForInput(RecordName(), 1);
    if (!Check()) return false;
    ReadTextField(1, State.AdapterName);
    if (!Check()) return false;
    ReadIntegerField(1, State.InGameFlag);
    if (!Check()) return false;
    return CloseAllFiles();
}

bool WriteLaunchRecord() {
    OpenForOutput(RecordName(), 1);
    if (!Check()) return false;
    WriteFileText(1, State.AdapterName);
    WriteFileLineEnd(1);
    if (!Check()) return false;
    WriteFileInteger(1, State.InGameFlag);
    WriteFileLineEnd(1);
    if (!Check()) return false;
    // A record under 128 bytes reaches the disk only at this close, so a full disk shows up here.
    return CloseAllFiles();
}
