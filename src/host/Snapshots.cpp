#include "host/Snapshots.h"

#include <cstdio>
#include <stdexcept>

SnapshotWriter::SnapshotWriter(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    index_.open(dir_ / "index.txt", std::ios::binary | std::ios::trunc);
    if (!index_) throw std::runtime_error("cannot write snapshots into " + dir_.string());
}

void SnapshotWriter::Take(const ScreenView& view, const std::string& what) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", next_++);
    std::ofstream text(dir_ / (std::string(number) + ".txt"), std::ios::binary | std::ios::trunc);
    text << ScreenToText(view.cells.data());
    std::ofstream bin(dir_ / (std::string(number) + ".bin"), std::ios::binary | std::ios::trunc);
    bin.write(reinterpret_cast<const char*>(view.cells.data()), ScreenBytes);
    index_ << number << ' ' << what << '\n';
    index_.flush();
    if (!text || !bin || !index_)
        throw std::runtime_error("cannot write snapshot " + std::string(number));
}
