#include "host/Snapshots.h"

#include <cstdio>
#include <stdexcept>

#include "host/Screenshot.h"

SnapshotWriter::SnapshotWriter(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    index_.open(dir_ / "index.txt", std::ios::binary | std::ios::trunc);
    if (!index_) throw std::runtime_error("cannot write snapshots into " + dir_.string());
}

SnapshotWriter::~SnapshotWriter() {
    if (!pageBehind_) return;
    try {
        WritePage();
    } catch (const std::exception&) {
    }
}

void SnapshotWriter::Take(const ScreenView& view, const std::string& what) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", next_++);
    WriteScreenFiles(view, dir_ / number, &last_);
    screens_[number] = view.cells;
    Record(number, what);
}

void SnapshotWriter::Record(const std::string& number, const std::string& what) {
    index_ << number << ' ' << what << '\n';
    index_.flush();
    if (!index_) throw std::runtime_error("cannot write snapshot " + number);
    events_.push_back({number, what});
    pageBehind_ = true;
}

void SnapshotWriter::WritePage() {
    const std::filesystem::path path = dir_ / "index.html";
    std::ofstream page(path, std::ios::binary | std::ios::trunc);
    page << StoryboardHtml(events_, screens_);
    page.close();
    if (!page) throw std::runtime_error("cannot write " + path.string());
    pageBehind_ = false;
}
