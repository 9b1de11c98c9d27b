// A library that leaves a mark when a process loads it: its constructor creates "<its path>.ran"
// beside the file it was loaded from. Code in a constructor runs as soon as the loader opens the
// file, so the mark shows a load that nothing afterwards could undo.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

// Any address inside this library names its file; a data object needs no cast.
static const char Anchor = 0;

__attribute__((constructor)) static void MarkLoaded(void) {
    Dl_info info;
    if (!dladdr(&Anchor, &info) || !info.dli_fname) return;
    char mark[PATH_MAX];
    if (snprintf(mark, sizeof mark, "%s.ran", info.dli_fname) >= (int)sizeof mark) return;
    const int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}
