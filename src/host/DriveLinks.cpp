#include "host/DriveLinks.h"

namespace fs = std::filesystem;

namespace {

// Where following `at` ends, as the kernel follows links: each link's
// directories resolved as they are now, its last name looked at again. For a
// dangling link that is the name a file created through it would get.
fs::path Destination(fs::path at) {
    std::error_code ec;
    for (int hop = 0; hop < 40; ++hop) {
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) break;  // not a link
        const fs::path next = target.is_absolute() ? target : at.parent_path() / target;
        const fs::path name = next.filename();
        if (name.empty() || name == "." || name == "..") return fs::weakly_canonical(next, ec);
        at = fs::weakly_canonical(next.parent_path(), ec) / name;
    }
    const fs::path resolved = fs::weakly_canonical(at, ec);
    return ec ? at : resolved;  // a loop of links leads nowhere
}

bool Inside(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::optional<LinkOut> FindLinkOut(const fs::path& directory) {
    std::error_code ec;
    const fs::path root = fs::canonical(directory, ec);
    if (ec) return std::nullopt;
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        if (!Inside(Destination(it->path()), root))
            return LinkOut{it->path(), fs::read_symlink(it->path(), ec).string()};
    }
    return std::nullopt;
}
