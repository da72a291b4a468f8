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

// Through `dir` and all below it; false once a link leading out or an
// error is found, which `found` then holds.
bool Walk(const fs::path& dir, const fs::path& root, std::optional<LinkOut>& found) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) {
            found = LinkOut{it->path(), "", ec};
            return false;
        }
        if (fs::is_symlink(status)) {
            if (!Inside(Destination(it->path()), root)) {
                found = LinkOut{it->path(), fs::read_symlink(it->path(), ec).string(), {}};
                return false;
            }
        } else if (fs::is_directory(status) && !Walk(it->path(), root, found)) {
            return false;
        }
    }
    if (ec) {
        found = LinkOut{dir, "", ec};
        return false;
    }
    return true;
}

}  // namespace

std::optional<LinkOut> FindLinkOut(const fs::path& directory) {
    std::error_code ec;
    const fs::path root = fs::canonical(directory, ec);
    if (ec) return LinkOut{directory, "", ec};
    std::optional<LinkOut> found;
    Walk(root, root, found);
    return found;
}
