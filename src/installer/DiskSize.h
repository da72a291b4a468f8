// Disk sizes: whole numbers of bytes, held exactly (they can be negative: a
// drive of 32768 clusters or more comes out below zero).
#pragma once

#include <stdint.h>

#include "system/Text.h"

using DiskSize = int64_t;

// Free bytes (codes 0 to 99: the drive number, 0 the current drive) or total
// bytes (100 to 255: the drive number plus 100) from DOS's free-space service,
// each of its three words taken as a signed number.
DiskSize DriveSpace(int16_t code);

// A blank or "-", the digits, one trailing blank.
void AppendDiskSize(Text& out, DiskSize value);
