// The back end of a guest: a program that shows its screen in another
// process's display (NELVO_DISPLAY). Frames go into the shared screen, input
// comes over the socket; see display_link.h.
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "display_link.h"
#include "hub.h"
#include "machine.h"

namespace pc::detail {

namespace {

// "S,M": two descriptor numbers.
bool ParseName(const std::string& name, int& socket, int& memory) {
    char* end = nullptr;
    long s = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != ',') return false;
    const char* second = end + 1;
    long m = std::strtol(second, &end, 10);
    // Both numbers are checked before either output is written, so a failed parse leaves the
    // caller's values alone. "5,6" gives socket 5 and memory 6; "5," fails because no digits
    // follow the comma, and "5,6x" because text is left over.
    if (end == second || *end || s < 0 || m < 0 || s > 65535 || m > 65535) return false;
    socket = static_cast<int>(s);
    memory = static_cast<int>(m);
    return true;
}

// The call fails for a descriptor that is closed or not a socket, so those give false too. The
// type is the one the host's Connect asks for in its socket pair.
bool IsDisplaySocket(int fd) {
    int type = 0;
    socklen_t size = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

// The program's data and zeroed memory, mapped in at once (where the system
// can do that).
int MapInSegment(dl_phdr_info* info, size_t, void*) {
    const long page = sysconf(_SC_PAGESIZE);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
        // madvise wants a start on a page boundary, so the address is rounded down: with 4096-byte
        // pages, 0x5123 becomes 0x5000. The end uses the size in memory, not in the file, which
        // takes in the zeroed data.
        const uintptr_t start =
            (info->dlpi_addr + segment.p_vaddr) & ~static_cast<uintptr_t>(page - 1);
        const uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        // The result is ignored on purpose: where the advice is refused, the pages are mapped in
        // at first touch as usual.
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
    return 1;  // the program only, not the libraries after it
}

class GuestBackend final : public Backend {
   public:
    bool Open(const std::string& name, std::string& error) {
        int socketFd = -1, memoryFd = -1;
        if (!ParseName(name, socketFd, memoryFd)) {
            error = "not two descriptor numbers";
            return false;
        }
        if (!IsDisplaySocket(socketFd)) {
            error = "descriptor " + std::to_string(socketFd) + " is not the display's socket";
            return false;
        }
        // The size is checked before mapping because touching a mapped page beyond the end of the
        // file would kill the process with SIGBUS.
        struct stat st {};
        if (fstat(memoryFd, &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size < static_cast<off_t>(link::kScreenBytes)) {
            error = "descriptor " + std::to_string(memoryFd) + " is not the display's screen";
            return false;
        }
        void* mapped = mmap(nullptr, link::kScreenBytes, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_POPULATE, memoryFd, 0);
        if (mapped == MAP_FAILED) {
            error = std::string("the screen cannot be mapped: ") + std::strerror(errno);
            return false;
        }
        screen_ = static_cast<uint8_t*>(mapped);
        if (std::memcmp(screen_ + link::kMagicAt, link::kMagic, sizeof link::kMagic) != 0 ||
            link::Get32(screen_, link::kFormatAt) != link::kFormat) {
            munmap(screen_, link::kScreenBytes);
            screen_ = nullptr;
            error = "the screen is not in the format this program knows";
            return false;
        }
        // The descriptors are this process's alone from here on.
        fcntl(socketFd, F_SETFD, FD_CLOEXEC);
        // The mapping keeps the shared memory alive without its descriptor.
        close(memoryFd);
        socket_ = socketFd;
        virtual_ = link::Get32(screen_, link::kHostFlagsAt) & link::kHostVirtualTime;
        start_ = MonotonicSeconds();
        return true;
    }

    const char* Name() const override { return "guest"; }

    void Pump() override {
        link::Message m;
        while (!lost_) {
            int got = link::Receive(socket_, m);
            if (got == 0) return;
            if (got < 0) return Lost();
            if (HostEvent input; link::InputOfMessage(m, input)) {
                HostInput(input);
                continue;
            }
            switch (m.type) {
                case link::kShown:
                    awaitingShown_ = false;
                    break;
                case link::kPing:
                    link::Send(socket_, link::Message{link::kPong, 0, 0, 0});
                    break;
                case link::kGo:
                    break;  // taken at the start already, when the program waited for it
                default:
                    return Lost();
            }
        }
    }

    bool Present() override {
        if (lost_) return true;
        // One frame is in flight at a time: until kShown arrives the host may still be reading the
        // shared screen, and writing now would alter the picture under it.
        if (awaitingShown_) return false;
        link::WriteFrame(screen_);
        // awaitingShown_ stays false when the send fails, so a later call can try again.
        if (!link::Send(socket_, link::Message{link::kFrame, 0, 0, 0})) return false;
        awaitingShown_ = true;
        return true;
    }

    void Idle(double seconds, const std::vector<int>& fds) override {
        if (virtual_ && fds.empty()) {
            elapsed_ += seconds;
            return;
        }
        std::vector<int> all = fds;
        if (!lost_) all.push_back(socket_);
        WaitReadable(all, seconds);
        if (virtual_ && seconds > 0) elapsed_ += seconds;
    }

    double Elapsed() override { return virtual_ ? elapsed_ : MonotonicSeconds() - start_; }

    void Advance(double seconds) override {
        if (virtual_) elapsed_ += seconds;
    }

    void SleepUntil(double elapsed) override {
        if (virtual_) {
            // Virtual time jumps straight to the target and never runs backwards.
            if (elapsed > elapsed_) elapsed_ = elapsed;
            return;
        }
        for (;;) {
            double left = elapsed - Elapsed();
            if (left <= 0) return;
            Pump();
            // Sleeps in slices of at most 10 ms so that input is still pumped: 25 ms left becomes
            // about 10, 10 and 5. An interrupted nanosleep does no harm, since the time left is
            // worked out afresh each round.
            double step = left < 0.01 ? left : 0.01;
            timespec ts{0, static_cast<long>(step * 1e9)};
            nanosleep(&ts, nullptr);
        }
    }

    void WarpPointer(int x, int y) override {
        if (!lost_) link::Send(socket_, link::Message{link::kWarp, x, y, 0});
    }

    bool IsVirtualTime() const override { return virtual_; }

    uint8_t* Screen() { return screen_; }

    void Finish() override {
        // The last picture is worth a short wait for the host to take the
        // one before it; one that is on its way already needs none (the host
        // reads it from the screen it maps, after our end too).
        if (PictureShown()) return;
        double deadline = MonotonicSeconds() + 0.25;
        while (!lost_ && awaitingShown_ && MonotonicSeconds() < deadline) {
            WaitReadable({socket_}, deadline - MonotonicSeconds());
            link::Message m;
            int got = link::Receive(socket_, m);
            if (got < 0) lost_ = true;
            if (got == 1 && m.type == link::kShown) awaitingShown_ = false;
        }
        PresentIfChanged(true);
    }

   private:
    void Lost() {
        if (lost_) return;
        lost_ = true;
        std::fprintf(stderr, "%s: the display's connection was lost\n",
                     program_invocation_short_name);
        HostInput({.kind = HostEvent::Kind::Close});
    }

    int socket_ = -1;
    uint8_t* screen_ = nullptr;
    bool virtual_ = false;
    bool lost_ = false;
    bool awaitingShown_ = false;
    double start_ = 0;
    // Advances only in virtual time; otherwise Elapsed is measured from start_.
    double elapsed_ = 0;
};

}  // namespace

void AwaitGuestTurn() {
    const char* name = std::getenv(link::kEnvironmentName);
    int socketFd = -1, memoryFd = -1;
    if (!name || !ParseName(name, socketFd, memoryFd)) return;
    if (!IsDisplaySocket(socketFd)) return;  // opening the back end says what is wrong
    // A guest that is stopped when its host dies would never see its
    // connection end: it is let go on then, and ends as a closed window
    // ends it (or at once, while it waits for its turn).
    prctl(PR_SET_PDEATHSIG, SIGCONT);
    bool prepared = false;
    for (;;) {
        link::Message m;
        const int got = link::Receive(socketFd, m);
        if (got == -1) _exit(0);  // let go before its turn: it never ran
        if (got == 1 && m.type == link::kGo) {
            // Answered before anything else, so that the host knows this
            // run has begun (one that never answers is stopped, or stuck).
            link::Send(socketFd, link::Message{link::kBegun, 0, 0, 0});
            return;
        }
        if (got != 0) return;  // anything else is the back end's to judge
        if (!prepared) {
            // Started ahead of its turn: what the run will need of memory
            // is taken now, so that the turn costs no page faults for it.
            prepared = true;
            dl_iterate_phdr(MapInSegment, nullptr);
            PlaneMemory::Get().Populate();
            continue;
        }
        pollfd readable{socketFd, POLLIN, 0};
        if (poll(&readable, 1, -1) < 0 && errno != EINTR) return;
    }
}

namespace {

GuestBackend* TheGuestBackend() {
    return dynamic_cast<GuestBackend*>(TheMachine().pacing.backend.get());
}

}  // namespace

bool GuestLinkPlace(std::string& place) {
    GuestBackend* guest = TheGuestBackend();
    if (!guest) return false;
    place = link::ReadPlace(guest->Screen());
    return true;
}

bool PutGuestLinkPlace(const std::string& place) {
    GuestBackend* guest = TheGuestBackend();
    if (!guest) return false;
    link::WritePlace(guest->Screen(), place);
    return true;
}

// The caller owns the returned object. On failure the result is null and error says why.
Backend* OpenGuestBackend(const std::string& name, std::string& error) {
    auto* backend = new GuestBackend();
    if (backend->Open(name, error)) return backend;
    delete backend;
    return nullptr;
}

}  // namespace pc::detail
