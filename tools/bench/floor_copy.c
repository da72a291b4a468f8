/* The fewest system calls a copy can make the way vt3 copies: each file
 * into an unnamed file in the target directory, linked under its name once
 * complete. A yardstick for tools/bench/host_drives.sh, not part of vt3.
 *
 *   floor_copy SOURCE TARGET NAME...
 *   floor_copy --checked SOURCE ROOT DIRECTORY NAME...
 *
 * Makes the directory TARGET and copies each NAME from the directory SOURCE
 * into it; an existing name is not replaced. Each name is opened relative
 * to the open directory, as vt3 opens it, not by a path from the root.
 *
 * --checked makes the calls vt3 makes for its safety and nothing more: each
 * source is statted before it is opened (a device is never opened), opened
 * with openat2 beneath SOURCE and statted again; the unnamed file is made
 * through DIRECTORY's path beneath ROOT (it lands wherever that path leads
 * now, never outside), and before the link the path is checked to lead to
 * the directory held. The target is ROOT/DIRECTORY, made first.
 *
 * Exits 1 at the first failure. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int fail(const char* what, const char* name) {
    fprintf(stderr, "floor_copy: %s %s: ", what, name);
    perror(NULL);
    return 1;
}

static int open_beneath(int directory, const char* path, int flags) {
    struct open_how how = {0};
    how.flags = (unsigned long long)flags;
    how.mode = (flags & O_TMPFILE) == O_TMPFILE ? 0666 : 0;
    how.resolve = RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    return (int)syscall(SYS_openat2, directory, path, &how, sizeof how);
}

static int copy(int in, int out, const char* name) {
    struct stat st;
    if (fstat(in, &st) != 0) return fail("stat", name);
    for (off_t left = st.st_size; left > 0;) {
        ssize_t n = copy_file_range(in, NULL, out, NULL, (size_t)left, 0);
        if (n <= 0) return fail("copy", name);
        left -= n;
    }
    return 0;
}

static int link_in(int out, int directory, const char* name) {
    char self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%d", out);
    if (linkat(AT_FDCWD, self, directory, name, AT_SYMLINK_FOLLOW) != 0) return fail("link", name);
    return 0;
}

static int plain(int argc, char** argv) {
    int source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0) return fail("open", argv[1]);
    if (mkdir(argv[2], 0777) != 0) return fail("make", argv[2]);
    int directory = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return fail("open", argv[2]);
    for (int i = 3; i < argc; ++i) {
        const char* name = argv[i];
        int in = openat(source, name, O_RDONLY | O_CLOEXEC);
        if (in < 0) return fail("open", name);
        int out = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (out < 0) return fail("create in", argv[2]);
        if (copy(in, out, name) || link_in(out, directory, name)) return 1;
        close(out);
        close(in);
    }
    return 0;
}

static int checked(int argc, char** argv) {
    const char *from = argv[2], *root_path = argv[3], *below = argv[4];
    int source = open(from, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0) return fail("open", from);
    int root = open(root_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return fail("open", root_path);
    if (mkdirat(root, below, 0777) != 0) return fail("make", below);
    int directory = open_beneath(root, below, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat held;
    if (directory < 0 || fstat(directory, &held) != 0) return fail("open", below);
    for (int i = 5; i < argc; ++i) {
        const char* name = argv[i];
        struct stat st;
        if (fstatat(source, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return fail("stat", name);
        int in = open_beneath(source, name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (in < 0) return fail("open", name);
        int out = open_beneath(root, below, O_TMPFILE | O_RDWR | O_CLOEXEC);
        if (out < 0) return fail("create in", below);
        if (copy(in, out, name)) return 1;
        if (fstatat(root, below, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != held.st_ino ||
            st.st_dev != held.st_dev)
            return fail("check", below);
        if (link_in(out, directory, name)) return 1;
        close(out);
        close(in);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 5 && strcmp(argv[1], "--checked") == 0) return checked(argc, argv);
    if (argc < 3 || argv[1][0] == '-') {
        fprintf(stderr,
                "usage: floor_copy SOURCE TARGET NAME...\n"
                "       floor_copy --checked SOURCE ROOT DIRECTORY NAME...\n");
        return 2;
    }
    return plain(argc, argv);
}
