// The drives of a run as every front end sets them up: each drive a host
// directory or a FAT disk image, a diskette image in A or B a disk in the
// drive, and the start directory checked. The front end names its own
// settings in the messages ("--drive" on Linux, "drive" in the page).
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "emu/EmulatedPc.h"
#include "frontend/SettingWords.h"

// The images given so far, by device and inode: a hard link is the same image.
using ImagesGiven = std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<Volume>>;

// What the drive setting `name` L=GIVEN names: a host directory, or a disk
// image file (FILE, or FILE:rw to write into it). One image given to two
// drives is one volume, so that both see the same table.
std::shared_ptr<Volume> DriveVolume(char letter, const std::string& given, const std::string& name,
                                    ImagesGiven& images);

// A diskette image in A or B is a disk in the drive, unless told otherwise.
void InsertDiskettes(PcConfig& config);

// Sets the start directory, C:\ by default, once its drive and directory
// are there. `unknownDrive` says a drive no setting maps ("is not mapped").
void SetStart(PcConfig& config, const std::optional<std::string>& start, const std::string& name,
              const std::string& unknownDrive);
