/* The fewest system calls a copy can make the way vt3 copies: each file
 * into an unnamed file in the target directory, linked under its name once
 * complete. A yardstick for tools/bench/host_drives.sh, not part of vt3.
 *
 *   floor_copy SOURCE TARGET NAME...
 *
 * Makes the directory TARGET and copies each NAME from the directory SOURCE
 * into it; an existing name is not replaced. Each name is opened relative
 * to the open directory, as vt3 opens it, not by a path from the root.
 * Exits 1 at the first failure. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what, const char* name) {
    fprintf(stderr, "floor_copy: %s %s: ", what, name);
    perror(NULL);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: floor_copy SOURCE TARGET NAME...\n");
        return 2;
    }
    int source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0) return fail("open", argv[1]);
    if (mkdir(argv[2], 0777) != 0) return fail("make", argv[2]);
    int directory = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return fail("open", argv[2]);
    for (int i = 3; i < argc; ++i) {
        const char* name = argv[i];
        int in = openat(source, name, O_RDONLY | O_CLOEXEC);
        if (in < 0) return fail("open", argv[i]);
        struct stat st;
        if (fstat(in, &st) != 0) return fail("stat", argv[i]);
        int out = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (out < 0) return fail("create in", argv[2]);
        for (off_t left = st.st_size; left > 0;) {
            ssize_t n = copy_file_range(in, NULL, out, NULL, (size_t)left, 0);
            if (n <= 0) return fail("copy", argv[i]);
            left -= n;
        }
        char self[32];
        snprintf(self, sizeof self, "/proc/self/fd/%d", out);
        if (linkat(AT_FDCWD, self, directory, name, AT_SYMLINK_FOLLOW) != 0)
            return fail("link", name);
        close(out);
        close(in);
    }
    return 0;
}
