// The clock: the BIOS tick count since midnight, the date, a random number
// generator, and the vertical retrace bit of the VGA input status port.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

constexpr double kTicksPerSecond = 1193180.0 / 65536.0;  // about 18.2
constexpr double kFramesPerSecond = 60.0;

detail::ClockState& Clock() {
    return detail::TheMachine().clock;
}

// A host time as seconds since 1970 in the local zone.
double LocalTime(const timespec& ts) {
    time_t secs = ts.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    return static_cast<double>(timegm(&local)) + ts.tv_nsec / 1e9;
}

// Local wall-clock time now, as seconds since 1970 in the local zone.
double HostLocalNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return LocalTime(ts);
}

// "YYYY-MM-DD HH:MM:SS", or a negative value when the text is not one.
double ParseClock(const std::string& text) {
    tm t{};
    int year, month, day, hour, minute, second;
    char tail;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute,
                    &second, &tail) != 6) {
        return -1;
    }
    if (year < 1980 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        return -1;
    }
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<double>(timegm(&t));
}

tm LocalDate() {
    time_t secs = static_cast<time_t>(std::floor(detail::ClockSecondsSinceEpoch()));
    tm date{};
    gmtime_r(&secs, &date);
    return date;
}

uint64_t NextRandom() {
    // splitmix64
    uint64_t z = (Clock().random += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

float Timer() {
    detail::ClockState& clock = Clock();
    detail::OnPoll(detail::Poll::Timer);
    uint64_t call = detail::PollCount();
    double now = detail::ClockSecondsSinceEpoch();
    double sinceMidnight = std::fmod(now, 86400.0);
    long tick = static_cast<long>(std::floor(sinceMidnight * kTicksPerSecond));
    if (tick == clock.lastTick && call == clock.lastTimerPoll + 1) {
        // The program does nothing but read the clock: let the time pass until
        // the tick changes instead of spinning.
        double next = (tick + 1) / kTicksPerSecond - sinceMidnight;
        detail::CurrentBackend().SleepUntil(detail::CurrentBackend().Elapsed() + next + 1e-6);
        now = detail::ClockSecondsSinceEpoch();
        sinceMidnight = std::fmod(now, 86400.0);
        tick = static_cast<long>(std::floor(sinceMidnight * kTicksPerSecond));
    }
    clock.lastTimerPoll = call;
    clock.lastTick = tick;
    return static_cast<float>(tick / kTicksPerSecond);
}

int Day() {
    return LocalDate().tm_mday;
}

int Month() {
    return LocalDate().tm_mon + 1;
}

void Randomize(double seed) {
    uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(seed));
    __builtin_memcpy(&bits, &seed, sizeof(bits));
    Clock().random = bits ^ 0x2545F4914F6CDD1DULL;
    NextRandom();
}

float Rnd() {
    // 24 bits, so the value is exact in single precision and below 1.
    return static_cast<float>(NextRandom() >> 40) / 16777216.0f;
}

namespace detail {

void ClockInit() {
    std::string setting = Environ("NELVO_CLOCK");
    double start = setting.empty() ? -1 : ParseClock(setting);
    if (!setting.empty() && start < 0) {
        std::fprintf(stderr,
                     "NELVO_CLOCK: \"%s\" is not YYYY-MM-DD HH:MM:SS; using the host's time\n",
                     setting.c_str());
    }
    // The host's time at the start; its local zone is looked up when the
    // clock is first read, which most runs do only once their screen is up.
    Clock().startLocal = start >= 0 ? start : 0;
    clock_gettime(CLOCK_REALTIME, &Clock().startReal);
}

void ClockStartAt(double localEpochSeconds) {
    Clock().startLocal = localEpochSeconds - CurrentBackend().Elapsed();
}

double ClockSecondsSinceEpoch() {
    ClockState& clock = Clock();
    if (clock.startLocal == 0) {
        clock.startLocal = clock.startReal.tv_sec ? LocalTime(clock.startReal) : HostLocalNow();
    }
    return clock.startLocal + CurrentBackend().Elapsed();
}

uint8_t ReadInputStatus() {
    // Alternates: a read after one that saw the retrace sees the display
    // drawing; the next waits for the start of the following frame.
    OnPoll(Poll::Retrace);
    bool& inRetrace = Vga().inRetrace;
    if (inRetrace) {
        inRetrace = false;
        return 0x00;
    }
    Backend& b = CurrentBackend();
    double frame = std::floor(b.Elapsed() * kFramesPerSecond) + 1;
    b.SleepUntil(frame / kFramesPerSecond);
    PresentIfChanged(true);
    inRetrace = true;
    return 0x08;
}

}  // namespace detail

}  // namespace pc
