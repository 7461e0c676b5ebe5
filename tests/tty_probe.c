/* A program on a terminal for the comparison with xterm (xterm_test).
 *
 *   tty_probe keys OUT [MODES]
 *       Puts the terminal in raw mode, writes MODES to it, makes OUT.ready,
 *       then copies every byte it reads to OUT until Ctrl+D (byte 4). Exits
 *       0 then, or 1 after 60 seconds without input; either way OUT.end
 *       gets the exit status, once OUT is complete.
 *   tty_probe print FILE READY [AFTER]
 *       Writes the bytes of FILE to the terminal, then AFTER, makes READY,
 *       and waits in raw mode for a key (60 seconds at most).
 *
 * Before it makes the ready file, each mode asks the terminal for its
 * device attributes and waits for the answer (5 seconds at most): a
 * terminal answers in order, so by then it has taken in everything written
 * before the question.
 *
 * MODES and AFTER are written with C's escapes: \033, \e, \xHH, \n, \r,
 * \t, \\. So an argument can carry an escape character through a shell
 * script or the shell's Execute box, which cannot type one.
 */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { kLimitMs = 60 * 1000 };

/* What the keys mode may have turned on: the cursor and keypad modes and
 * every mouse mode. Written after the keys, so that the terminal is left as
 * it was found. */
static const char kModesOff[] = "\033[?1l\033>\033[?9l\033[?1000l\033[?1002l\033[?1003l\033[?1006l";

static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* The escapes of text replaced by their bytes, in place; returns the
 * length. */
static size_t Unescape(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in != '\\' || !in[1]) {
            *out++ = *in;
            continue;
        }
        ++in;
        switch (*in) {
            case 'e':
                *out++ = 27;
                break;
            case 'n':
                *out++ = '\n';
                break;
            case 'r':
                *out++ = '\r';
                break;
            case 't':
                *out++ = '\t';
                break;
            case 'x': {
                int value = 0, digits = 0;
                while (digits < 2 && Hex(in[1]) >= 0) value = value * 16 + Hex(*++in), ++digits;
                *out++ = (char)value;
                break;
            }
            case '0':
            case '1':
            case '2':
            case '3': {
                int value = *in - '0', digits = 1;
                while (digits < 3 && in[1] >= '0' && in[1] <= '7') {
                    value = value * 8 + (*++in - '0');
                    ++digits;
                }
                *out++ = (char)value;
                break;
            }
            default:
                *out++ = *in;
                break;
        }
    }
    return (size_t)(out - text);
}

static int WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        bytes += n;
        size -= (size_t)n;
    }
    return 0;
}

/* An empty file, made once everything before it is done. */
static int Touch(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    close(fd);
    return 0;
}

static struct termios saved;
static int tty = -1;

static int Raw(void) {
    if (tcgetattr(tty, &saved) != 0) return -1;
    struct termios raw = saved;
    cfmakeraw(&raw);
    return tcsetattr(tty, TCSAFLUSH, &raw);
}

static void Restore(void) {
    tcsetattr(tty, TCSAFLUSH, &saved);
}

/* Asks for the primary device attributes and reads up to the answer's
 * final "c". */
static void Sync(void) {
    static const char question[] = "\033[c";
    WriteAll(tty, question, sizeof question - 1);
    struct pollfd wait = {tty, POLLIN, 0};
    char c = 0;
    while (c != 'c' && poll(&wait, 1, 5000) == 1 && read(tty, &c, 1) == 1) {
    }
}

/* One read of what is there, within the time limit: its size, 0 after the
 * limit, -1 on an error. */
static ssize_t ReadSome(char* buffer, size_t size) {
    struct pollfd wait = {tty, POLLIN, 0};
    for (;;) {
        int ready = poll(&wait, 1, kLimitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ready;
        ssize_t n = read(tty, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : n;
    }
}

static int Keys(const char* out, char* modes) {
    int log = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log < 0) {
        perror(out);
        return 2;
    }
    if (Raw() != 0) {
        perror("tcsetattr");
        return 2;
    }
    if (modes) WriteAll(tty, modes, Unescape(modes));
    Sync();
    char name[4096];
    snprintf(name, sizeof name, "%s.ready", out);
    Touch(name);
    int status = 1;
    char buffer[256];
    for (;;) {
        ssize_t n = ReadSome(buffer, sizeof buffer);
        if (n <= 0) break;
        char* end = memchr(buffer, 4, (size_t)n);
        size_t keep = end ? (size_t)(end - buffer) : (size_t)n;
        WriteAll(log, buffer, keep);
        if (end) {
            status = 0;
            break;
        }
    }
    close(log);
    WriteAll(tty, kModesOff, sizeof kModesOff - 1);
    Restore();
    snprintf(name, sizeof name, "%s.end", out);
    int end = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (end >= 0) {
        WriteAll(end, status ? "1\n" : "0\n", 2);
        close(end);
    }
    return status;
}

static int Print(const char* file, const char* readyFile, char* after) {
    int in = open(file, O_RDONLY);
    if (in < 0) {
        perror(file);
        return 2;
    }
    if (Raw() != 0) {
        perror("tcsetattr");
        return 2;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0) WriteAll(tty, buffer, (size_t)n);
    close(in);
    if (after) WriteAll(tty, after, Unescape(after));
    Sync();
    Touch(readyFile);
    int status = ReadSome(buffer, 1) == 1 ? 0 : 1;
    Restore();
    return status;
}

int main(int argc, char** argv) {
    tty = open("/dev/tty", O_RDWR);
    if (tty < 0) {
        perror("/dev/tty");
        return 2;
    }
    if (argc >= 3 && argc <= 4 && strcmp(argv[1], "keys") == 0) {
        return Keys(argv[2], argc == 4 ? argv[3] : NULL);
    }
    if (argc >= 4 && argc <= 5 && strcmp(argv[1], "print") == 0) {
        return Print(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
    }
    fprintf(stderr, "usage: tty_probe keys OUT [MODES] | print FILE READY [AFTER]\n");
    return 2;
}
