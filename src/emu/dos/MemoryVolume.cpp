/*
 * Keeps a drive's files and directories as a tree of nodes in memory, with each file's bytes in a
 * vector behind a shared pointer. The Do* methods find their node by walking from the root with
 * Lookup and answer in DOS error codes; the base class makes its checks before its public calls
 * reach them. Opening a file hands out a MemoryFile that shares the node's vector, so the tree and
 * the open handles see the same bytes. A file written aside starts with a vector no node holds,
 * and DoPutInPlace hangs it into the tree.
 */
#include "emu/dos/MemoryVolume.h"

#include <algorithm>
#include <cstring>

#include "emu/dos/DosPath.h"

namespace {

// A handle that shares ownership of the bytes with the tree. Deleting the name while it is open
// drops only the node's reference, and the handle goes on reading and writing its vector.
class MemoryFile final : public VolumeFile {
  public:
    explicit MemoryFile(std::shared_ptr<std::vector<uint8_t>> data) : data_(std::move(data)) {}
    uint64_t Size() override { return data_->size(); }
    size_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) override {
        // Besides answering a read past the end, this keeps the subtraction below from wrapping.
        // With 10 bytes stored, a read of 8 at position 6 gives 4.
        if (position >= data_->size()) return 0;
        size_t n = std::min<uint64_t>(count, data_->size() - position);
        std::memcpy(buffer, data_->data() + position, n);
        return n;
    }
    size_t WriteAt(uint64_t position, const uint8_t* buffer, size_t count, uint16_t&) override {
        // Growing the vector fills any gap with zeros: 2 bytes written at position 8 of a 5-byte
        // file make it 10 long, with bytes 5 to 7 zero.
        if (position + count > data_->size()) data_->resize(position + count);
        std::memcpy(data_->data() + position, buffer, count);
        return count;
    }
    uint16_t Resize(uint64_t size) override {
        data_->resize(size);
        return 0;
    }

    const std::shared_ptr<std::vector<uint8_t>>& Data() const { return data_; }

  private:
    std::shared_ptr<std::vector<uint8_t>> data_;
};

}  // namespace

std::shared_ptr<MemoryVolume> MemoryVolume::Create(uint64_t totalBytes) {
    return std::make_shared<MemoryVolume>(totalBytes);
}

MemoryVolume::MemoryVolume(uint64_t totalBytes) : total_(totalBytes) {
    // Lookup refuses to look below a node that is not a directory, so without this flag no name on
    // the drive could be found.
    root_.directory = true;
}

// The node returned stays owned by the tree and is valid only until it is erased or replaced. A
// path without components gives the root.
MemoryVolume::Node* MemoryVolume::Lookup(const std::string& path, uint16_t& error) {
    auto parts = SplitPath(path);
    Node* node = &root_;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!node->directory) {
            error = DosError::PathNotFound;
            return nullptr;
        }
        auto it = node->children.find(parts[i]);
        if (it == node->children.end()) {
            // DoOpen creates a file only on FileNotFound, so the two codes must stay apart. For
            // \A\B.TXT, a missing A gives PathNotFound and a missing B.TXT gives FileNotFound.
            error = i + 1 == parts.size() ? DosError::FileNotFound : DosError::PathNotFound;
            return nullptr;
        }
        node = it->second.get();
    }
    error = 0;
    return node;
}

uint16_t MemoryVolume::DoFind(const std::string& path, VolumeEntry& entry) {
    uint16_t error;
    Node* node = Lookup(path, error);
    if (!node) return error;
    // The read-only field starts false here; Volume::Find adds the marks. A directory has no data
    // vector, so its size must not be read from one.
    entry = VolumeEntry{LastComponent(path), node->directory, false,
                        node->directory ? 0 : node->data->size()};
    return 0;
}

std::vector<VolumeEntry> MemoryVolume::DoList(const std::string& directory) {
    uint16_t error;
    Node* node = Lookup(directory, error);
    std::vector<VolumeEntry> entries;
    if (!node || !node->directory) return entries;
    for (const auto& [name, child] : node->children)
        entries.push_back(
            {name, child->directory, false, child->directory ? 0 : child->data->size()});
    return entries;
}

uint16_t MemoryVolume::DoMakeDirectory(const std::string& path) {
    uint16_t error;
    Node* parent = Lookup(ParentPath(path), error);
    if (!parent || !parent->directory) return DosError::PathNotFound;
    auto node = std::make_unique<Node>();
    node->directory = true;
    // emplace leaves an entry already under this name as it is, and 0 is returned all the same.
    // MakeDirectory and PutDirectory therefore ask DoFind first.
    parent->children.emplace(LastComponent(path), std::move(node));
    return 0;
}

uint16_t MemoryVolume::DoDelete(const std::string& path) {
    uint16_t error;
    Node* parent = Lookup(ParentPath(path), error);
    if (!parent) return DosError::PathNotFound;
    // Erasing a node destroys everything below it too; Volume::Delete turns directories away
    // before this point.
    return parent->children.erase(LastComponent(path)) ? 0 : DosError::FileNotFound;
}

uint16_t MemoryVolume::DoOpen(const std::string& path, bool create,
                              std::unique_ptr<VolumeFile>& file) {
    uint16_t error;
    Node* node = Lookup(path, error);
    if (!node) {
        if (!create || error != DosError::FileNotFound) return error;
        Node* parent = Lookup(ParentPath(path), error);
        if (!parent || !parent->directory) return DosError::PathNotFound;
        auto fresh = std::make_unique<Node>();
        fresh->data = std::make_shared<std::vector<uint8_t>>();
        // The raw pointer is taken before the move. Moving the unique_ptr into the map changes the
        // owner, not the node's address.
        node = fresh.get();
        parent->children.emplace(LastComponent(path), std::move(fresh));
    } else if (node->directory) {
        return DosError::AccessDenied;
    } else if (create) {
        // DOS empties the file it creates over; handles still open on the old
        // bytes see the file emptied as well.
        node->data->clear();
    }
    file = std::make_unique<MemoryFile>(node->data);
    return 0;
}

std::optional<std::pair<uint64_t, uint64_t>> MemoryVolume::FileIdentity(const std::string& path) {
    uint16_t error;
    Node* node = Lookup(path, error);
    if (!node || node->directory) return std::nullopt;
    // The vector's address serves as the identity. It survives emptying the file through DoOpen,
    // but changes when DoPutInPlace gives the name a new vector.
    return std::pair<uint64_t, uint64_t>{0, reinterpret_cast<uintptr_t>(node->data.get())};
}

// A file written aside: its bytes join the tree when it is put in place.
uint16_t MemoryVolume::DoCreateAside(const std::string& path, std::unique_ptr<VolumeFile>& file) {
    uint16_t error;
    Node* parent = Lookup(ParentPath(path), error);
    if (!parent || !parent->directory) return DosError::PathNotFound;
    // Only the handle owns this vector, so dropping the handle frees the bytes and leaves the tree
    // as it was.
    file = std::make_unique<MemoryFile>(std::make_shared<std::vector<uint8_t>>());
    return 0;
}

uint16_t MemoryVolume::DoPutInPlace(VolumeFile& file, const std::string& path) {
    uint16_t error;
    Node* parent = Lookup(ParentPath(path), error);
    if (!parent || !parent->directory) return DosError::PathNotFound;
    // operator[] adds an empty slot when the name is new, hence the null test before the directory
    // test.
    auto& slot = parent->children[LastComponent(path)];
    if (slot && slot->directory) return DosError::AccessDenied;
    // A new node takes the slot instead of the old vector being overwritten, so handles open on
    // the replaced file keep its old bytes.
    slot = std::make_unique<Node>();
    // The cast is unchecked: the file must be a MemoryFile, as DoCreateAside hands out.
    slot->data = static_cast<MemoryFile&>(file).Data();
    return 0;
}

uint64_t MemoryVolume::Used(const Node& node) const {
    if (!node.directory) return node.data->size();
    uint64_t sum = 0;
    for (const auto& [name, child] : node.children) sum += Used(*child);
    return sum;
}

void MemoryVolume::Space(uint64_t& total, uint64_t& free) {
    total = total_;
    uint64_t used = Used(root_);
    // Writes are not held to total_, and SetSize can lower it below what is stored, so the
    // difference is clamped to keep it from wrapping.
    free = used >= total_ ? 0 : total_ - used;
}
