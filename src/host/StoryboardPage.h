// index.html of --screens: every snapshot in order with what led to it, the
// screens as coloured text (searchable, copyable), keys to step through them.
// One file with its style and script inside, so it opens without a network.
#pragma once

#include <stdint.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "frontend/ScreenText.h"

// One line of index.txt: the snapshot number ("001") and the rest ("key 0D").
struct SnapshotEvent {
    std::string number;
    std::string what;
};

using ScreenCells = std::array<uint8_t, ScreenBytes>;

// The events in order; an event whose number has a screen in `screens` shows
// it, the events that share a number are shown together.
std::string StoryboardHtml(const std::vector<SnapshotEvent>& events,
                           const std::map<std::string, ScreenCells>& screens);

// What an index line means, for people: "key 59" is the key "Y".
std::string DescribeEvent(const std::string& what);
