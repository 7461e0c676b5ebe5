// Open files: the handle table, buffered reads and writes at a position, and
// the text reader that hands out lines and comma-separated items.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "dos_namespace.h"
#include "machine.h"
#include "platform.h"

namespace pc {

using detail::NoThrow;

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// A line longer than this comes in pieces of this length; an item longer
// than this is cut off there. Either way memory stays bounded on junk input.
constexpr size_t kMaxText = kTextLimit;

}  // namespace

using detail::OpenFile;

static std::map<int, std::unique_ptr<OpenFile>>& Table() {
    return detail::TheMachine().files.open;
}

static OpenFile* Find(int handle) {
    detail::FilesState& files = detail::TheMachine().files;
    if (handle == files.lastHandle && files.lastFile) return files.lastFile;
    auto it = Table().find(handle);
    OpenFile* file = it == Table().end() ? nullptr : it->second.get();
    files.lastHandle = handle;
    files.lastFile = file;
    return file;
}

static OpenFile* FindReadable(int handle) {
    OpenFile* file = Find(handle);
    return file && file->readable ? file : nullptr;
}

static OpenFile* FindWritable(int handle) {
    OpenFile* file = Find(handle);
    return file && file->writable ? file : nullptr;
}

static bool WriteAll(int fd, const char* data, size_t count, off_t at) {
    while (count > 0) {
        ssize_t n = pwrite(fd, data, count, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// Hands the pending bytes to the host.
static bool WriteOut(OpenFile& file) {
    if (!file.pending.empty()) {
        if (!WriteAll(file.fd, file.pending.data(), file.pending.size(), file.writeStart)) {
            file.writeFailed = true;
        }
        file.pending.clear();
    }
    return !file.writeFailed;
}

static bool WriteBytes(OpenFile& file, const char* data, size_t count) {
    if (file.writeFailed) return false;
    file.readLength = 0;  // what was read ahead may be out of date now
    off_t pendingEnd = file.writeStart + static_cast<off_t>(file.pending.size());
    if (!file.pending.empty() &&
        (file.pos != pendingEnd || file.pending.size() + count > kBufferSize)) {
        if (!WriteOut(file)) return false;
    }
    if (count >= kBufferSize) {
        if (!WriteAll(file.fd, data, count, file.pos)) {
            file.writeFailed = true;
            return false;
        }
    } else {
        if (file.pending.empty()) file.writeStart = file.pos;
        file.pending.append(data, count);
    }
    file.pos += static_cast<off_t>(count);
    return true;
}

// Makes the byte at the position available in the read buffer.
// 1 when it is there, 0 at the end of the file, -1 on an error.
static int ReadAhead(OpenFile& file) {
    if (file.pos >= file.readStart &&
        file.pos < file.readStart + static_cast<off_t>(file.readLength)) {
        return 1;
    }
    WriteOut(file);
    if (!file.readBuffer) file.readBuffer.reset(new char[kBufferSize]);
    file.readStart = file.pos;
    file.readLength = 0;
    for (;;) {
        ssize_t n = pread(file.fd, file.readBuffer.get(), kBufferSize, file.pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        file.readLength = static_cast<size_t>(n);
        return n > 0 ? 1 : 0;
    }
}

static const char* ReadPointer(const OpenFile& file) {
    return file.readBuffer.get() + (file.pos - file.readStart);
}

static const char* ReadEnd(const OpenFile& file) {
    return file.readBuffer.get() + file.readLength;
}

// The byte at the position, or -1 at the end of the file.
static int PeekByte(OpenFile& file) {
    if (ReadAhead(file) <= 0) return -1;
    return static_cast<unsigned char>(*ReadPointer(file));
}

static bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}
static bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}

// Passes over one line end: CR LF, a lone CR or a lone LF.
static void SkipLineEnd(OpenFile& file) {
    int c = PeekByte(file);
    if (!IsLineEnd(c)) return;
    ++file.pos;
    if (c == '\r' && PeekByte(file) == '\n') ++file.pos;
}

// Moves on to the first byte that stop() accepts, or to the end of the file,
// and appends what it passes to text while text is shorter than limit.
// Returns that byte, or -1 at the end of the file.
template <typename Stop>
static int TakeUntil(OpenFile& file, std::string& text, size_t limit, Stop stop) {
    while (ReadAhead(file) > 0) {
        const char* begin = ReadPointer(file);
        const char* end = ReadEnd(file);
        const char* at = begin;
        while (at < end && !stop(*at)) ++at;
        size_t room = limit > text.size() ? limit - text.size() : 0;
        text.append(begin, std::min(static_cast<size_t>(at - begin), room));
        file.pos += at - begin;
        if (at < end) return static_cast<unsigned char>(*at);
    }
    return -1;
}

static constexpr auto kEndsItem = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
static constexpr auto kEndsQuote = [](char c) { return c == '"' || c == '\r' || c == '\n'; };

// Passes over the rest of an item up to and including the comma or line end
// that ends it.
static void EndItem(OpenFile& file) {
    std::string ignored;
    if (TakeUntil(file, ignored, 0, kEndsItem) == ',') {
        ++file.pos;
        file.afterComma = true;
    } else {
        SkipLineEnd(file);
    }
}

static int NewHandle() {
    int& next = detail::TheMachine().files.nextHandle;
    while (Table().count(next)) next = next == INT_MAX ? 1 : next + 1;
    int handle = next;
    next = next == INT_MAX ? 1 : next + 1;
    return handle;
}

static bool CloseFile(OpenFile& file) {
    bool written = WriteOut(file);
    bool closed = close(file.fd) == 0;
    file.fd = -1;
    return written && closed;
}

int FileOpen(const std::string& path, FileMode mode) {
    return NoThrow(0, [&] {
        // O_NONBLOCK keeps a FIFO from hanging the open; such files are
        // turned away below, and regular files ignore the flag.
        int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        // A file to read is opened as the resolution finds it.
        detail::DosName name;
        int fd = -1;
        const bool resolved = mode == FileMode::Input
                                  ? detail::ResolveDosPathOpening(path, name, flags | O_RDONLY, fd)
                                  : detail::ResolveDosPath(path, name);
        if (!resolved || name.wildcards || name.endsWithSeparator ||
            (mode == FileMode::Input && name.looked == -1)) {
            if (fd >= 0) close(fd);
            return 0;
        }
        auto file = std::make_unique<OpenFile>();
        int handle = NewHandle();

        switch (mode) {
            case FileMode::Input:
                flags |= O_RDONLY;
                break;
            case FileMode::Output:
                flags |= O_WRONLY | O_CREAT | O_TRUNC;
                break;
            case FileMode::Append:
                flags |= O_WRONLY | O_CREAT;
                break;
            case FileMode::Binary:
                flags |= O_RDWR | O_CREAT;
                break;
            default:
                return 0;
        }
        struct stat st = name.seen;
        if (fd < 0) {
            fd = open(name.host.c_str(), flags, 0666);
            if (fd >= 0 && fstat(fd, &st) != 0) {
                close(fd);
                return 0;
            }
        }
        file->readable = mode == FileMode::Input || mode == FileMode::Binary;
        file->writable = mode != FileMode::Input;
        if (fd < 0 && mode == FileMode::Binary &&
            (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
            // A write-protected file, or a program that is running (the shell
            // itself), still opens, for reading only.
            fd = open(name.host.c_str(), (flags & ~(O_RDWR | O_CREAT)) | O_RDONLY);
            file->writable = false;
            if (fd >= 0 && fstat(fd, &st) != 0) {
                close(fd);
                return 0;
            }
        }
        if (fd < 0) return 0;
        if (!S_ISREG(st.st_mode)) {
            close(fd);
            return 0;
        }
        file->fd = fd;
        file->opened = st;
        file->mode = mode;
        if (mode == FileMode::Append) file->pos = st.st_size;
        detail::FilesState& files = detail::TheMachine().files;
        if (files.lastHandle == handle) files.lastFile = nullptr;
        Table()[handle] = std::move(file);
        return handle;
    });
}

FileStamp StampOf(int handle) {
    FileStamp stamp;
    OpenFile* file = Find(handle);
    if (!file) return stamp;
    // A file only read here is the one it was when opened: what is read
    // from it is no older than that (a change since gives another stamp the
    // next time the file is looked at).
    struct stat st = file->opened;
    if (file->writable && fstat(file->fd, &st) != 0) return stamp;
    if (!S_ISREG(st.st_mode)) return stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

void FileClose(int handle) {
    detail::CloseFileChecked(handle);
}

bool FileEof(int handle) {
    return NoThrow(true, [&] {
        OpenFile* file = FindReadable(handle);
        return !file || PeekByte(*file) < 0;
    });
}

long FileLength(int handle) {
    OpenFile* file = Find(handle);
    if (!file) return -1;
    WriteOut(*file);
    struct stat st;
    if (fstat(file->fd, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

bool FileLineInput(int handle, std::string& line) {
    return NoThrow(false, [&] {
        line.clear();
        OpenFile* file = FindReadable(handle);
        if (!file) return false;
        file->afterComma = false;
        if (PeekByte(*file) < 0) return false;
        while (ReadAhead(*file) > 0) {
            const char* begin = ReadPointer(*file);
            const char* end = ReadEnd(*file);
            size_t room = kMaxText - line.size();
            if (static_cast<size_t>(end - begin) > room) end = begin + room;
            const char* stop = begin;
            while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
            line.append(begin, stop);
            file->pos += stop - begin;
            if (stop < end) {
                SkipLineEnd(*file);
                return true;
            }
            if (line.size() >= kMaxText) return true;
        }
        return true;  // the last line, without a line end
    });
}

bool FileInputItem(int handle, std::string& item) {
    return NoThrow(false, [&] {
        item.clear();
        OpenFile* file = FindReadable(handle);
        if (!file) return false;
        bool afterComma = file->afterComma;
        file->afterComma = false;

        // Blanks before the item; blank lines too, unless a comma came just
        // before, in which case the line end closes an empty item.
        int c;
        for (;;) {
            c = PeekByte(*file);
            if (IsBlank(c)) {
                ++file->pos;
            } else if (IsLineEnd(c) && !afterComma) {
                SkipLineEnd(*file);
            } else {
                break;
            }
        }
        if (c < 0) return afterComma;  // "a," at the very end: one more, empty item
        if (c == '"') {
            ++file->pos;
            c = TakeUntil(*file, item, kMaxText, kEndsQuote);
            if (c == '"') {
                ++file->pos;
                EndItem(*file);
            } else {
                SkipLineEnd(*file);  // no closing quote: the line end closes the item
            }
            return true;
        }
        TakeUntil(*file, item, kMaxText, kEndsItem);
        EndItem(*file);
        size_t keep = item.size();
        while (keep > 0 && IsBlank(static_cast<unsigned char>(item[keep - 1]))) --keep;
        item.resize(keep);
        return true;
    });
}

bool FilePrintLine(int handle, const std::string& text) {
    return NoThrow(false, [&] {
        OpenFile* file = FindWritable(handle);
        if (!file) return false;
        std::string line = text + "\r\n";
        return WriteBytes(*file, line.data(), line.size());
    });
}

bool FileSeek(int handle, long position) {
    OpenFile* file = Find(handle);
    if (!file || position < 0) return false;
    file->pos = static_cast<off_t>(position);
    file->afterComma = false;
    return true;
}

long FileRead(int handle, void* data, long count) {
    return NoThrow(-1L, [&] {
        OpenFile* file = FindReadable(handle);
        if (!file || count < 0 || (count > 0 && !data)) return -1L;
        char* out = static_cast<char*>(data);
        long done = 0;
        while (done < count) {
            int state = ReadAhead(*file);
            if (state < 0 && done == 0) return -1L;
            if (state <= 0) break;
            size_t available = static_cast<size_t>(ReadEnd(*file) - ReadPointer(*file));
            size_t n = std::min(available, static_cast<size_t>(count - done));
            std::memcpy(out + done, ReadPointer(*file), n);
            done += static_cast<long>(n);
            file->pos += static_cast<off_t>(n);
        }
        return done;
    });
}

bool FileWrite(int handle, const void* data, long count) {
    return NoThrow(false, [&] {
        OpenFile* file = FindWritable(handle);
        if (!file || count < 0 || (count > 0 && !data)) return false;
        return WriteBytes(*file, static_cast<const char*>(data), static_cast<size_t>(count));
    });
}

bool FileWritten(int handle) {
    OpenFile* file = Find(handle);
    return file && WriteOut(*file);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    return NoThrow(false, [&] {
        const int handle = FileOpen(path, FileMode::Binary);
        if (!handle) return false;
        OpenFile* file = FindWritable(handle);
        const bool written = file && WriteBytes(*file, bytes.data(), bytes.size()) &&
                             WriteOut(*file) &&
                             ftruncate(file->fd, static_cast<off_t>(bytes.size())) == 0;
        return detail::CloseFileChecked(handle) && written;
    });
}

bool FileFlush(int handle) {
    OpenFile* file = Find(handle);
    if (!file) return false;
    bool written = WriteOut(*file);
    return detail::SyncToDisk(file->fd) && written;
}

namespace detail {

void CloseAllFiles() {
    for (auto& [handle, file] : Table()) CloseFile(*file);
    Table().clear();
    TheMachine().files.lastFile = nullptr;
}

bool CloseFileChecked(int handle) {
    auto it = Table().find(handle);
    if (it == Table().end()) return false;
    bool done = CloseFile(*it->second);
    Table().erase(it);
    if (TheMachine().files.lastHandle == handle) TheMachine().files.lastFile = nullptr;
    return done;
}

void WriteOutFileBuffers() {
    for (auto& [handle, file] : Table()) WriteOut(*file);
}

}  // namespace detail

}  // namespace pc
