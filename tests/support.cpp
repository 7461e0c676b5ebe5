/*
 * Starts programs and captures what they print, brings the platform up inside the test process,
 * compares the screen with PNG references and drives a virtual X server. Run is the base:
 * Install::Shell, WindowSession and the X tools build an argument list and an environment, hand
 * them to it and get back exit code and output. StartMachine works in the calling process instead
 * and changes its real environment, where Run edits a copy; ScreenMatchesGolden then reads that
 * process's screen through pc::Point. RunEachTestInAProcess starts the test binary again for each
 * selected test. XServer keeps the server's pid, its display name and one Xlib connection between
 * calls.
 */
#include "support.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "nelvolib.h"
#include "platform.h"

extern char** environ;

namespace test {

TempDir::TempDir() {
    char tmpl[] = "/tmp/nelvo-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    // When no folder can be made the path falls back to /tmp itself, which the destructor must
    // then leave alone.
    path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of a destructor.
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

// Missing parent folders are made first, so callers such as Install::StartCycle can name a file in
// a folder that is not there yet. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as "", the same as an empty one; ShownChildren relies on this
// for a process that has just ended.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// A final newline adds no empty last line: "a\nb\n" gives two lines. A carriage return before the
// newline stays in the line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// done() is asked before the clock is read, so even a limit of zero gets one look, and a condition
// that comes true during the last pause still counts. The steady clock keeps a change of the
// system time from stretching or cutting the wait.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        struct timespec pause = {0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
    return WaitFor([&] { return Exists(path); }, limit);
}

int ProgramsRunningFrom(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The exe links in /proc hold resolved paths, so the folder is resolved too. The closing slash
    // keeps /tmp/a from matching a program in /tmp/ab.
    const std::string prefix = fs::canonical(folder, ec).string() + "/";
    int count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        fs::path exe = fs::read_symlink(e.path() / "exe", ec);
        // Entries of /proc that are not processes, and processes whose link may not be read, set
        // ec and are not counted.
        if (!ec && exe.string().rfind(prefix, 0) == 0) ++count;
    }
    return count;
}

int FindProcess(const std::string& program, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wanted = fs::canonical(program, ec);
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename();
        // Process folders have names made of digits alone; this also makes the stoi below sure to
        // get a number.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // An unreadable link comes back as an empty path, which would equal wanted when the
        // program itself does not exist; the look at ec keeps that from being a match.
        if (fs::read_symlink(e.path() / "exe", ec) != wanted || ec) continue;
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The kernel ends each argument with a zero byte. As spaces, they let text span several
        // arguments, such as "run --root".
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos) return std::stoi(name);
    }
    return -1;
}

void MakeDirs(const std::string& path) {
    std::filesystem::create_directories(path);
}

// The stacks of pid and of every process below it, as gdb tells them ("" when
// gdb is not there).
static std::string Stacks(pid_t pid) {
    std::vector<pid_t> tree = {pid};
    // The list grows while it is walked, so children of children are found too, level by level. At
    // 16 entries no more processes are expanded, though the last one's children may carry the list
    // past 16.
    for (size_t i = 0; i < tree.size() && tree.size() < 16; ++i) {
        const std::string id = std::to_string(tree[i]);
        std::ifstream children("/proc/" + id + "/task/" + id + "/children");
        for (pid_t child; children >> child;) tree.push_back(child);
    }
    std::string stacks;
    for (pid_t p : tree) {
        std::string command =
            "gdb -p " + std::to_string(p) +
            " -batch -nx -ex 'thread apply all bt 30' 2>/dev/null | grep '^#\\|^Thread'";
        std::FILE* out = popen(command.c_str(), "r");
        if (!out) continue;
        std::string comm;
        std::ifstream("/proc/" + std::to_string(p) + "/comm") >> comm;
        // The heading goes in before gdb's output is read, so a process that yields no stack still
        // appears with its number and name.
        stacks += "process " + std::to_string(p) + " (" + comm + "):\n";
        char line[512];
        while (std::fgets(line, sizeof line, out)) stacks += line;
        pclose(out);
    }
    return stacks;
}

// The child's environment is built in layers: this process's variables without the NELVO ones,
// then the headless default, then env. Both output pipes are read together until each reaches its
// end, since a child that filled one while the parent waited on the other would block. Only then
// is the child waited for. When the pipes cannot be made the result keeps its exit code of -1.
RunResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& cwd, int timeoutSeconds) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        // The prefix has no underscore, so NELVO110 is dropped along with names such as
        // NELVO_VIDEO.
        if (eq == std::string::npos || entry.rfind("NELVO", 0) == 0) continue;
        vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    vars["NELVO_VIDEO"] = "headless";
    for (const auto& [k, v] : env) {
        // Erasing works on the defaults as well: WindowSession passes NELVO_VIDEO as "" to take
        // away the headless setting made just above.
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);

    // Close-on-exec: a program another thread starts meanwhile must not keep
    // these open, or reading them would wait for that program's end too.
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return {};
    // Made before the fork: the child of a process with other threads may
    // call nothing that allocates (another thread may have held the
    // allocator's lock at the fork, and the child would wait for it forever).
    std::vector<char*> args, envp;
    // The pointers lead into argv and envStrings, which must stay unchanged until the child has
    // called execve.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        // dup2 gives copies without the close-on-exec flag, so descriptors 0 to 2 survive execve
        // while the pipes' own descriptors do not.
        dup2(null, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // 126 tells a folder that could not be entered from a program that could not be started,
        // which ends with 127 below. The folder is entered first, so a relative program path is
        // taken from cwd.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // The program starts with its three standard descriptors only, as
        // from a clean login, whatever the test's own runner left open.
        close_range(3, ~0U, 0);
        // execve does not search PATH, so argv[0] must be a path to the file; that is why the X
        // tools are named with /usr/bin.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The parent's copies of the write ends must go, or the reads below would never see the end of
    // the output.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    time_t deadline = time(nullptr) + timeoutSeconds;
    // Counts the pipes not yet at their end. The loop follows the pipes and not the child's exit,
    // so a descendant that inherited them keeps it going until the deadline.
    int open = 2;
    while (open > 0) {
        // Worked out anew each round, so a program that keeps printing does not push its deadline
        // back.
        int left = static_cast<int>(deadline - time(nullptr));
        if (left <= 0) {
            // Where it hangs, for the failure's message.
            result.err +=
                "\n" + std::to_string(timeoutSeconds) + " s passed; stacks:\n" + Stacks(pid);
            // The stacks are taken before this, while the process still exists. Output read so far
            // is kept, and the exit code becomes 128 + 9 = 137 if the signal is what ends it.
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll just goes back to look at the time left.
        if (poll(fds, 2, left * 1000) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A pipe closed by its last writer may report POLLHUP without POLLIN; it must still be
            // read, as the read of 0 bytes is what closes it here.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll passes over negative descriptors, so the other pipe can go on being watched
                // with the same array.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    return result;
}

bool ReadPng(const std::string& path, Image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng then converts palette, grey or other pictures to
    // three bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows packed without gaps, as Image::Pixel expects. If this fails,
    // image has already been resized, so its content counts only when the result is true.
    bool ok = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// Writes colour numbers, one byte a pixel row by row, as a PNG whose palette
// is the VGA's 16 colours (4 bits a pixel).
static bool WriteVgaPng(const std::string& path, int width, int height,
                        const std::vector<unsigned char>& colours) {
    unsigned char palette[16 * 3];
    for (int c = 0; c < 16; ++c) {
        const unsigned rgb = VgaRgb(c);
        palette[c * 3] = static_cast<unsigned char>(rgb >> 16);
        palette[c * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
        palette[c * 3 + 2] = static_cast<unsigned char>(rgb);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = 16;
    bool ok = png_image_write_to_file(&png, path.c_str(), 0, colours.data(), 0, palette) != 0;
    png_image_free(&png);
    return ok;
}

testing::AssertionResult ScreenMatchesGolden(const std::string& name, int x1, int y1, int x2,
                                             int y2) {
    // The picture has the size of the region after it is cut to 640x480: x from 600 to 700 becomes
    // 600 to 639, a width of 40. A reference of the uncut size would fail the size check.
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, 639), y2 = std::min(y2, 479);
    if (x1 > x2 || y1 > y2) return testing::AssertionFailure() << name << ": no region to compare";
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    std::vector<unsigned char> got(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            got[static_cast<size_t>(y) * width + x] =
                static_cast<unsigned char>(pc::Point(x1 + x, y1 + y) & 15);
        }
    }
    const std::string golden = std::string(NELVO_GOLDEN_DIR) + "/" + name;
    const std::string reference = golden + ".png", actual = golden + ".actual.png";
    const char* write = std::getenv("NELVO_GOLDEN_WRITE");
    // Only the exact value 1 writes references; any other value still compares.
    if (write && std::string(write) == "1") {
        if (!WriteVgaPng(reference, width, height, got))
            return testing::AssertionFailure() << "cannot write " << reference;
        std::printf("golden: wrote %s (%dx%d)\n", reference.c_str(), width, height);
        return testing::AssertionSuccess();
    }

    std::ostringstream wrong;
    Image want;
    if (!ReadPng(reference, want)) {
        wrong << "no reference " << reference << " (NELVO_GOLDEN_WRITE=1 writes it)";
    } else if (want.width != width || want.height != height) {
        wrong << "the reference is " << want.width << "x" << want.height << ", the region " << width
              << "x" << height;
    } else {
        int count = 0, firstX = 0, firstY = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Colours are compared as RGB, not as palette numbers, so a reference saved again
                // by an image editor in another PNG format still matches if its colours are the
                // same.
                if (want.Pixel(x, y) == VgaRgb(got[static_cast<size_t>(y) * width + x])) continue;
                if (count++ == 0) firstX = x, firstY = y;
            }
        }
        if (count == 0) {
            std::error_code ec;
            // The error_code takes the usual case, that there is no old file to remove, without
            // throwing.
            std::filesystem::remove(actual, ec);
            return testing::AssertionSuccess();
        }
        const unsigned rgb = want.Pixel(firstX, firstY);
        // Turns the reference's colour back into a number for the message. The 16 RGB values all
        // differ, so at most one fits; -1 stays when the picture holds some other colour.
        int wanted = -1;
        for (int c = 0; c < 16 && wanted < 0; ++c) {
            if (VgaRgb(c) == rgb) wanted = c;
        }
        // The position is given twice, on the screen and in the picture: with x1 = 100 and a
        // difference in picture column 5, the screen's x is 105. The int conversion prints the
        // colour as a number, where an unsigned char would print as a character.
        wrong << count << " pixels differ, the first at (" << x1 + firstX << "," << y1 + firstY
              << "), (" << firstX << "," << firstY << ") in the picture: colour "
              << int{got[static_cast<size_t>(firstY) * width + firstX]} << " not "
              << (wanted >= 0 ? std::to_string(wanted) : "one outside the 16");
    }
    // Reached for a missing or wrongly sized reference too, so there is a picture to look at after
    // each of these failures.
    const bool saved = WriteVgaPng(actual, width, height, got);
    return testing::AssertionFailure() << name << ": " << wrong.str() << "; the screen is in "
                                       << (saved ? actual : "no file (cannot write it)");
}

std::ostream& operator<<(std::ostream& out, const LoggedText& t) {
    return out << t.x << " " << t.y << " " << t.colour << " " << t.font << " \"" << t.text << "\"";
}

std::vector<LoggedText> ParseTextLog(const std::string& content) {
    std::vector<LoggedText> texts;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        LoggedText t;
        // Four numbers must come first; a line where one is missing or is not a number is skipped.
        if (!(fields >> t.x >> t.y >> t.colour >> t.font)) continue;
        // Takes just the one separator after the font, so spaces that belong to the text are kept:
        // "10 20 3 1  Hi" gives " Hi".
        fields.get();
        std::getline(fields, t.text);
        texts.push_back(t);
    }
    return texts;
}

std::vector<LoggedText> ReadTextLog(const std::string& file) {
    return ParseTextLog(ReadFile(file));
}

unsigned VgaRgb(int c) {
    // Red, green and blue in the VGA's 6-bit levels, 0 to 63. Entry 6 has half the green of a
    // regular dark yellow, which makes it brown.
    static const int six[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                   {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                   {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                   {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    // Scales 0..63 to 0..255, rounded to the nearest: 21 gives (5355 + 31) / 63 = 85, 42 gives 170
    // and 63 gives 255. Colour 6 so becomes 0xAA5500.
    auto widen = [](int v) { return static_cast<unsigned>((v * 255 + 31) / 63); };
    // The mask keeps the index inside the table: 16 is read as 0.
    const int* p = six[c & 15];
    return widen(p[0]) << 16 | widen(p[1]) << 8 | widen(p[2]);
}

// The thirteen values are 1 to 14 without 9, so no colour is left over: a further role would have
// to repeat one or take a reserved 0, 9 or 15.
void DistinctRoles() {
    Theme.ClrDesktop = 3;
    Theme.ClrDesktopText = 13;
    Theme.ClrWindow = 7;
    Theme.ClrWindowText = 1;
    Theme.ClrButton = 6;
    Theme.ClrTextbox = 14;
    Theme.ClrTextboxText = 5;
    Theme.ClrTitlebar = 2;
    Theme.ClrTitlebarText = 11;
    Theme.Clr3DLight = 12;
    Theme.Clr3DShadow = 8;
    Theme.ClrSelect = 4;
    Theme.ClrSelectText = 10;
}

bool StartMachine(const std::map<std::string, std::string>& env) {
    // The names are gathered first because unsetenv changes the very array that the loop walks.
    std::vector<std::string> inherited;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("NELVO", 0) == 0) inherited.push_back(entry.substr(0, entry.find('=')));
    }
    for (const std::string& name : inherited) unsetenv(name.c_str());
    // An empty value is set as an empty variable here, unlike in Run, where it removes the
    // variable.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    StartPlatform();
    // A failure is kept for the return value, but the theme and the graphics mode are still set
    // up.
    bool fonts = LoadFonts() == kTrue;
    LoadTheme();
    pc::GraphicsMode();
    return fonts;
}

void StartPlatform() {
    // The last 0 means do not overwrite, so a value set by StartMachine or by the test itself
    // stays.
    setenv("NELVO_VIDEO", "headless", 0);
    char name[] = "nelvo110";
    char* argv[] = {name, nullptr};
    pc::Start(1, argv);
}

bool PointerShown() {
    pc::MouseRegs regs;
    // ax carries the function number in and the answer out, so it must be read after the call.
    regs.ax = 0x2A;
    pc::MouseInterrupt(regs);
    return regs.ax == 0;
}

void LayOutData(const std::string& drive, std::initializer_list<const char*> shipped) {
    const std::filesystem::path data = std::filesystem::path(drive) / "NELVO" / "DATA";
    for (const char* sub : {"TEMP", "CONFIG", "THEMES", "FONTS", "IMAGES"}) {
        std::filesystem::create_directories(data / sub);
    }
    const std::filesystem::path source = std::filesystem::path(NELVO_SOURCE_DIR) / "data" / "DATA";
    for (const char* sub : shipped) {
        // There is no overwrite option, so a file that is already in the target makes the copy
        // throw; each folder can be laid out once on a drive.
        std::filesystem::copy(source / sub, data / sub, std::filesystem::copy_options::recursive);
    }
}

Install::Install() {
    MakeDirs(Dir());
    // Just the two letters a DOS executable begins with: the file is there to be found, not to be
    // run.
    WriteFile(Dir() + "/NELVO110.EXE", "MZ");
}

// Files already in the install are overwritten, so a test that changes shipped files must do so
// after this call.
void Install::CopyData() const {
    std::filesystem::copy(std::string(NELVO_SOURCE_DIR) + "/data", Dir(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

void Install::StartCycle() const {
    WriteFile(Temp("RUNSTAT.TMP"), "1\r\n");
}

// The script is written to the root of drive C: and replaces that of an earlier call. The
// variables in extra win over the three set here, and an empty value there reaches Run as a
// removal. The run has Run's default limit of 120 seconds.
RunResult Install::Shell(const std::vector<std::string>& args, const std::string& script,
                         const std::map<std::string, std::string>& extra,
                         const std::string& program) const {
    std::string scriptFile = drive / "input.scr";
    WriteFile(scriptFile, script);
    std::map<std::string, std::string> env = {
        {"NELVO110", "C:\\NELVO"}, {"NELVO_DRIVE_C", drive.path()}, {"NELVO_SCRIPT", scriptFile}};
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, env, Dir());
}

bool Installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs this test program again with args; its output goes to out when out
// is given, else where this program's goes. Returns its exit code, 128 + N
// when killed by signal N, -1 when it could not be started.
static int RunSelf(const std::vector<std::string>& args, std::string* out) {
    // Flushed so that what this program has printed comes before the child's output when both
    // write to the same place.
    std::fflush(stdout);
    std::fflush(stderr);
    int pipeFds[2] = {-1, -1};
    if (out && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    std::vector<char*> argv;  // before the fork (see Run)
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (out) {
            dup2(pipeFds[1], 1);
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        // Names the running program's own file whatever args[0] says; args[0] is only passed on.
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    if (out) {
        close(pipeFds[1]);
        char buf[4096];
        // The output is read to its end before waitpid: a child with more to say than the pipe
        // holds would otherwise block while this process waits for it. A read broken off by a
        // signal is tried again.
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno != EINTR) break;
            if (n > 0) out->append(buf, static_cast<size_t>(n));
        }
        close(pipeFds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunEachTestInAProcess(int argc, char** argv) {
    // Copied before InitGoogleTest, which takes its own flags out of argv; the runs started below
    // need them all.
    const std::vector<std::string> args(argv, argv + argc);
    testing::InitGoogleTest(&argc, argv);
    const std::string filter = GTEST_FLAG_GET(filter);
    const int repeat = GTEST_FLAG_GET(repeat);
    // A filter of one name without wildcards selects one test at most: that
    // is how ctest runs each test, and it runs here, as any test program's.
    const bool oneName = filter.find_first_of("*?:-") == std::string::npos;
    // This is also what ends the recursion: the child that lists the tests and each child given
    // one name with a repeat of 1 come through here and start no more processes. Without a filter
    // the default "*" makes oneName false.
    if (GTEST_FLAG_GET(list_tests) || (oneName && repeat == 1)) return RUN_ALL_TESTS();

    // The tests selected, as --gtest_list_tests names them: "Suite." lines,
    // each followed by its tests indented ("  Name"); a parameter's comment
    // comes after the name.
    std::vector<std::string> listArgs = args;
    listArgs.push_back("--gtest_list_tests");
    std::string listing;
    if (RunSelf(listArgs, &listing) != 0) {
        std::fprintf(stderr, "%s --gtest_list_tests failed:\n%s", args[0].c_str(), listing.c_str());
        return 1;
    }
    std::vector<std::string> selected;
    std::string suite;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const bool indented = line.rfind("  ", 0) == 0;
        std::istringstream words(line);
        std::string name;
        if (!(words >> name)) continue;
        // The suite's name keeps its dot, so "Suite." followed by "  Name" gives "Suite.Name".
        // Other unindented lines leave the suite as it was.
        if (!indented && name.back() == '.') {
            suite = name;
        } else if (indented && !suite.empty()) {
            // The listing includes disabled tests. Run by name they would execute nothing and exit
            // with 0, and so be counted as passed.
            const bool disabled =
                suite.rfind("DISABLED_", 0) == 0 || name.rfind("DISABLED_", 0) == 0;
            if (!disabled || GTEST_FLAG_GET(also_run_disabled_tests)) {
                selected.push_back(suite + name);
            }
        }
    }
    if (selected.size() <= 1 && repeat == 1) return RUN_ALL_TESTS();

    // Later flags win over earlier ones: each run gets the program's flags,
    // then one test, once.
    std::vector<std::string> failed;
    int runs = 0;
    // A negative repeat goes on without end, unless fail_fast stops it at a failure.
    for (int i = 0; repeat < 0 || i < repeat; ++i) {
        for (const std::string& name : selected) {
            std::vector<std::string> runArgs = args;
            // Besides avoiding repeats within repeats, this keeps the child on the path that runs
            // its test in its own process.
            runArgs.push_back("--gtest_repeat=1");
            runArgs.push_back("--gtest_filter=" + name);
            const int code = RunSelf(runArgs, nullptr);
            ++runs;
            if (code == 0) continue;
            // RunSelf gives 128 + N for a signal, so 139 is reported as signal 11. A run that
            // could not be started shows as exit code -1.
            const std::string how = code > 128 ? "killed by signal " + std::to_string(code - 128)
                                               : "exit code " + std::to_string(code);
            failed.push_back(name + " (" + how + ")");
            if (GTEST_FLAG_GET(fail_fast)) break;
        }
        // The break above leaves only the loop over the tests; this one ends the repeats too.
        if (!failed.empty() && GTEST_FLAG_GET(fail_fast)) break;
    }
    // Runs are counted, not tests: three tests repeated twice make six runs, and a test that fails
    // both times is listed twice.
    const int passed = runs - static_cast<int>(failed.size());
    std::printf(
        "[==========] %d test runs of %s, each in a process of its own: %d passed, %zu failed\n",
        runs, args[0].c_str(), passed, failed.size());
    for (const std::string& f : failed) std::printf("[  FAILED  ] %s\n", f.c_str());
    return failed.empty() ? 0 : 1;
}

bool HaveXTools() {
    return Installed("Xvfb") && Installed("xdotool") && Installed("xdpyinfo") && Installed("xwd");
}

// Success is not reported here: when the server does not start, display_ stays empty and Ready()
// is false, which the caller can ask.
XServer::XServer() {
    // The server picks a display that is free and says which (-displayfd):
    // a number of our own choosing may be taken by a server of another test
    // or left locked by one that died.
    int numbers[2];
    // Made without close-on-exec, unlike Run's pipes, because Xvfb must inherit the write end to
    // report its number.
    if (pipe(numbers) != 0) return;
    const std::string fd = std::to_string(numbers[1]);  // before the fork (see Run)
    pid_ = fork();
    if (pid_ == 0) {
        close(numbers[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy closed, a server that dies early ends the read below at once instead of after
    // the 10 second wait.
    close(numbers[1]);
    std::string number;
    struct pollfd wait = {numbers[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10000) == 1 && read(numbers[0], &c, 1) == 1 && c != '\n') number += c;
    close(numbers[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    // The number can arrive before the server answers clients, so it is asked up to 100 times with
    // pauses of 50 ms, about 5 seconds besides the time xdpyinfo takes.
    for (int i = 0; i < 100 && !Ready(); ++i) {
        struct timespec pause = {0, 50'000'000};
        nanosleep(&pause, nullptr);
    }
}

static void CloseConnection(void* display);  // below, with Xlib

XServer::~XServer() {
    // Closed while the server still lives: Xlib ends the whole process when it finds its
    // connection broken.
    if (lookConnection_) CloseConnection(lookConnection_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool XServer::Ready() const {
    if (display_.empty()) return false;
    return Run({"/usr/bin/xdpyinfo", "-display", display_}, {}, "", 5).exitCode == 0;
}

RunResult XServer::Tool(std::vector<std::string> args) const {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return Run(args, {{"DISPLAY", display_}}, "", 20);
}

static uint32_t BigEndian(const std::string& data, size_t at) {
    // Each byte goes through unsigned char first, since a signed char of 0x80 or more would spread
    // its sign over the higher bits. The caller makes sure that four bytes are there.
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

bool XServer::Capture(const std::string& window, Image& image) const {
    RunResult r = Run({"/usr/bin/xwd", "-silent", "-id", window}, {{"DISPLAY", display_}}, "", 20);
    const std::string& d = r.out;
    // 100 bytes are the 25 header words of 4 bytes, so the header reads below stay inside the
    // data.
    if (r.exitCode != 0 || d.size() < 100) return false;
    // The XWD header: 25 big-endian words, then the window's name and the
    // colour map; the pixels are 24 or 32 bits, blue first.
    uint32_t headerSize = BigEndian(d, 0);
    int width = static_cast<int>(BigEndian(d, 16));
    int height = static_cast<int>(BigEndian(d, 20));
    uint32_t bytesPerLine = BigEndian(d, 48);
    uint32_t colours = BigEndian(d, 76);
    // The pixels start after the header, whose size includes the name, and the colour map of 12
    // bytes an entry.
    size_t pixels = headerSize + colours * 12;
    size_t bytesPerPixel =
        width > 0 && bytesPerLine >= static_cast<uint32_t>(width) * 4 && BigEndian(d, 44) == 32 ? 4
                                                                                                : 3;
    // Checked before image is touched, so a failed capture leaves the caller's picture as it was.
    if (width <= 0 || height <= 0 || pixels + static_cast<size_t>(height) * bytesPerLine > d.size())
        return false;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Lines are stepped by bytesPerLine, as they may be padded: 5 pixels of 3 bytes take
            // 15 bytes, but a line may have 16.
            const char* p = d.data() + pixels + y * bytesPerLine + x * bytesPerPixel;
            unsigned char* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<unsigned char>(p[2]);
            out[1] = static_cast<unsigned char>(p[1]);
            out[2] = static_cast<unsigned char>(p[0]);
        }
    }
    return true;
}

unsigned long NelvoWindow(const XServer& x) {
    // The pattern is anchored, so a window whose title merely contains Nelvo is not taken. xdotool
    // prints one id a line, and the first is used.
    std::string ids = x.Tool({"search", "--name", "^Nelvo$"}).out;
    return ids.empty() ? 0 : std::stoul(ids.substr(0, ids.find('\n')));
}

// The caller must have written session.scr into dir beforehand. The variables in extra go in last
// and can replace any set here.
RunResult WindowSession(const XServer& x, const TempDir& dir,
                        const std::vector<std::string>& options,
                        const std::map<std::string, std::string>& extra) {
    std::vector<std::string> argv = {NELVO_STARTUP_EXE, "run",    "--root",
                                     dir / "c",         "--home", dir.path()};
    argv.insert(argv.end(), options.begin(), options.end());
    std::map<std::string, std::string> env = {{"NELVO_VIDEO", ""},
                                              {"DISPLAY", x.display()},
                                              {"HOME", dir.path()},
                                              {"SHELL", "/bin/sh"},
                                              {"ENV", ""},
                                              {"MESA_SHADER_CACHE_DISABLE", "true"},
                                              {"NELVO_SCRIPT", dir / "session.scr"}};
    for (const auto& [name, value] : extra) env[name] = value;
    // An X server that has just answered xdpyinfo has been seen, with the
    // machine loaded, to refuse the next connection: that session is tried
    // again rather than counted against nelvo.
    RunResult result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = Run(argv, env, dir.path(), 120);
        // Only this message leads to another try; any other failure is returned from the first
        // run. After three refusals the last result is returned. Each try has its own 120 seconds.
        if (result.err.find("cannot open a window on display") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return result;
}

// The steps are one a line, so command must hold no line break. The last step ends with a newline,
// so more steps can be appended.
std::string ExecuteSteps(const std::string& command) {
    return "key x\nwait 1\nkey n\nkey Backspace\nkey Backspace\nkey Backspace\ntype " + command +
           "\nkey Enter\nkey Enter\n";
}

}  // namespace test

// Last: Xlib's macros (None, Bool, Status) would trip the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace test {

static void CloseConnection(void* display) {
    XCloseDisplay(static_cast<::Display*>(display));
}

std::vector<XServer::Window> XServer::ShownChildren(unsigned long parent) const {
    std::vector<Window> shown;
    // Held for the whole look, as threads may share the connection and the first call opens it.
    // The mutex is not recursive, so this method must not be called again from within itself.
    std::lock_guard<std::mutex> lock(lookLock_);
    // A failed open leaves the pointer null, so the next call tries again; this one returns an
    // empty list.
    if (!lookConnection_) lookConnection_ = XOpenDisplay(display_.c_str());
    auto* d = static_cast<::Display*>(lookConnection_);
    if (!d) return shown;
    // A window that goes while it is looked at is passed over.
    XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ::Window root = 0, up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    if (XQueryTree(d, parent ? parent : DefaultRootWindow(d), &root, &up, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            // IsViewable means the window and all its ancestors are mapped, so a mapped window
            // inside a hidden one is left out.
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
            Window w;
            w.id = children[i];
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data && items == 1) {
                // Xlib hands back 32-bit properties as an array of long, whatever the size of
                // long, so the value is read as one and not as a uint32_t.
                const unsigned long pid = *reinterpret_cast<unsigned long*>(data);
                // The kernel cuts this name to 15 characters, so names compared with it, as in
                // ShowsInside, must be in the cut form. It is "" when the process is gone.
                w.program = ReadFile("/proc/" + std::to_string(pid) + "/comm");
                if (!w.program.empty() && w.program.back() == '\n') w.program.pop_back();
            }
            if (data) XFree(data);
            shown.push_back(w);
        }
        if (children) XFree(children);
    }
    // Errors arrive some time after the request that caused them; this waits for the outstanding
    // ones while the quiet handler is still in place. Xlib's default handler would end the
    // program.
    XSync(d, False);
    XSetErrorHandler(previous);
    return shown;
}

// Looks one level down: inner must be a direct child of a top-level window of outer. Each
// ShownChildren call returns its own list and has released the lock by then, so the inner loop can
// call it again. A window that goes between the two looks simply has no children.
bool XServer::ShowsInside(const std::string& outer, const std::string& inner) const {
    for (const Window& top : ShownChildren()) {
        if (top.program != outer) continue;
        for (const Window& in : ShownChildren(top.id)) {
            if (in.program == inner) return true;
        }
    }
    return false;
}

}  // namespace test
