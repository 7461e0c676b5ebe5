/* A program that only notes when it started: "SECONDS program-start" on the
   monotonic clock, appended to NELVO_TRACE's file, as the shell and nelvo
   note their events there. Linked statically, as noop is. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char* name = getenv("NELVO_TRACE");
    if (!name || !*name) return 0;
    char line[64];
    int n = snprintf(line, sizeof line, "%ld.%09ld program-start\n", (long)ts.tv_sec, ts.tv_nsec);
    int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    ssize_t written = write(fd, line, (size_t)n);
    close(fd);
    return written == n ? 0 : 1;
}
