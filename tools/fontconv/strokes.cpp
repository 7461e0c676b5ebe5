/*
 * Turns a glyph's pixels into a short string of drawing commands and plays such strings back.
 * Encode covers the ink with straight runs found by MaximalRuns and picked by Cover, then Order
 * arranges them into one path from the origin to (advance, 0), joined by blind moves. It does this
 * for four sets of directions and keeps the shortest string. Run is the interpreter: it follows a
 * string from a given position and reports each drawn pixel through a callback. Both sides share
 * kDirections, so the letters written and the letters understood must stay in agreement.
 */
#include "strokes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>

namespace strokes {
namespace {

// The four directions a run may take, with the letters that draw along them
// forwards and backwards. y grows downwards, so "up" is -y.
struct Direction {
    int dx, dy;
    char forward, backward;
};
// The order is relied on twice: bit d of a dirs mask allows entry d, and Run divides a letter's
// place in "RLDUFHEG" by 2 to find its entry.
constexpr Direction kDirections[4] = {
    {1, 0, 'R', 'L'},   // horizontal
    {0, 1, 'D', 'U'},   // vertical
    {1, 1, 'F', 'H'},   // diagonal, down and right
    {1, -1, 'E', 'G'},  // diagonal, up and right
};

// A lone pixel has steps 0 and a equal to b.
struct Run {
    Pixel a, b;     // ends; b = a + steps * direction
    int dir = 0;    // index into kDirections
    int steps = 0;  // pixels - 1
    std::vector<Pixel> pixels;
};

// Expects n to be 0 or more, so callers pass absolute values; 0 counts as one digit.
int Digits(int n) {
    int d = 1;
    while (n >= 10) n /= 10, ++d;
    return d;
}

std::string Num(int n) {
    return std::to_string(n);
}

// The shortest blind move by (dx, dy).
std::string Move(int dx, int dy) {
    if (dx == 0 && dy == 0) return "";
    if (dx == 0) return (dy < 0 ? "BU" : "BD") + Num(std::abs(dy));
    if (dy == 0) return (dx < 0 ? "BL" : "BR") + Num(std::abs(dx));
    if (dx == dy) return (dx < 0 ? "BH" : "BF") + Num(std::abs(dx));
    if (dx == -dy) return (dx < 0 ? "BG" : "BE") + Num(std::abs(dx));
    // The sign on x is written even when positive, because Run takes a signed x to mean that both
    // numbers are relative. Move(3, -2) gives "BM+3,-2".
    return "BM" + std::string(dx < 0 ? "-" : "+") + Num(std::abs(dx)) + "," + Num(dy);
}

// The length of the string Move would return, worked out without building it. The two must change
// together, or Order minimises the wrong thing: for (3, -2) this gives 4 + 1 + 1 + 1 = 7, the
// length of "BM+3,-2".
int MoveCost(Pixel from, Pixel to) {
    int dx = to.x - from.x;
    int dy = to.y - from.y;
    if (dx == 0 && dy == 0) return 0;
    if (dx == 0) return 2 + Digits(std::abs(dy));
    if (dy == 0 || dx == dy || dx == -dy) return 2 + Digits(std::abs(dx));
    return 4 + Digits(std::abs(dx)) + (dy < 0) + Digits(std::abs(dy));
}

// Every maximal run of ink along the allowed directions.
std::vector<Run> MaximalRuns(const std::set<Pixel>& ink, unsigned dirs) {
    // In the lowest allowed direction every pixel ends up in some run, if only one of its own.
    // Cover depends on that to finish.
    std::vector<Run> runs;
    for (int d = 0; d < 4; ++d) {
        if (!(dirs & (1u << d))) continue;
        const Direction& dir = kDirections[d];
        for (const Pixel& p : ink) {
            if (ink.count({p.x - dir.dx, p.y - dir.dy})) continue;  // not a run's start
            Run run;
            run.a = p;
            run.dir = d;
            Pixel q = p;
            while (ink.count(q)) {
                run.pixels.push_back(q);
                q = {q.x + dir.dx, q.y + dir.dy};
            }
            run.steps = static_cast<int>(run.pixels.size()) - 1;
            run.b = run.pixels.back();
            // A lone pixel is a run in every direction; keep it once.
            if (run.steps == 0 && (dirs & ((1u << d) - 1))) continue;
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

// Covers the ink with runs: greedily the run that covers most pixels not yet
// covered, then drops runs that others cover completely.
std::vector<Run> Cover(const std::set<Pixel>& ink, unsigned dirs) {
    std::vector<Run> candidates = MaximalRuns(ink, dirs);
    std::vector<Run> chosen;
    std::set<Pixel> covered;
    // Some candidate always covers a missing pixel, so best is never -1 after the search. On equal
    // gain the earlier candidate stays.
    while (covered.size() < ink.size()) {
        int best = -1;
        int bestGain = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            int gain = 0;
            for (const Pixel& p : candidates[i].pixels) gain += covered.count(p) ? 0 : 1;
            if (gain > bestGain) best = static_cast<int>(i), bestGain = gain;
        }
        const Run& run = candidates[static_cast<size_t>(best)];
        covered.insert(run.pixels.begin(), run.pixels.end());
        chosen.push_back(run);
    }
    // A run that was useful when picked may be covered by later picks. Going backwards keeps the
    // remaining indices valid after an erase, and others is rebuilt each time so that two runs
    // cannot both be dropped on the strength of each other.
    for (size_t i = chosen.size(); i-- > 0;) {
        std::multiset<Pixel> others;
        for (size_t j = 0; j < chosen.size(); ++j) {
            if (j != i) others.insert(chosen[j].pixels.begin(), chosen[j].pixels.end());
        }
        bool redundant = std::all_of(chosen[i].pixels.begin(), chosen[i].pixels.end(),
                                     [&](const Pixel& p) { return others.count(p) > 0; });
        if (redundant) chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return chosen;
}

// One way of drawing a run: from its start to its end with a letter.
struct Stroke {
    Pixel from, to;
    std::string draw;
};

// A run can be drawn from either end. A lone pixel has only one way, such as "R0", which Run plots
// as a single pixel.
std::vector<Stroke> Strokes(const Run& run) {
    const Direction& d = kDirections[run.dir];
    std::vector<Stroke> s{{run.a, run.b, d.forward + Num(run.steps)}};
    if (run.steps > 0) s.push_back({run.b, run.a, d.backward + Num(run.steps)});
    return s;
}

// Puts the runs in the order (and each in the direction) that makes the
// string shortest: exactly for up to kExact runs, greedily beyond.
constexpr size_t kExact = 13;

// The path starts at the origin and finishes with a blind move to end. The exact branch is a
// search over subsets of runs; the greedy one takes the nearest run end each time.
std::string Order(const std::vector<Run>& runs, Pixel end) {
    size_t n = runs.size();
    std::vector<std::vector<Stroke>> ways(n);
    for (size_t i = 0; i < n; ++i) ways[i] = Strokes(runs[i]);
    const Pixel origin{0, 0};

    std::vector<std::pair<size_t, size_t>> path;  // run, way
    if (n <= kExact) {
        // cost[mask][run * 2 + way]: cheapest string that has drawn the runs in
        // mask and ended with that way of that run.
        size_t states = size_t{1} << n;
        // The table doubles with each run, which is why kExact limits it: 13 runs need 8192 * 13 *
        // 2 = 212992 entries.
        std::vector<int> cost(states * n * 2, INT_MAX);
        std::vector<int> prev(states * n * 2, -1);
        auto at = [&](size_t mask, size_t run, size_t way) { return (mask * n + run) * 2 + way; };
        for (size_t r = 0; r < n; ++r) {
            for (size_t w = 0; w < ways[r].size(); ++w) {
                const Stroke& s = ways[r][w];
                cost[at(size_t{1} << r, r, w)] =
                    MoveCost(origin, s.from) + static_cast<int>(s.draw.size());
            }
        }
        // Adding a run always gives a larger mask, so by the time a mask is reached, its costs are
        // final.
        for (size_t mask = 1; mask < states; ++mask) {
            for (size_t r = 0; r < n; ++r) {
                if (!(mask & (size_t{1} << r))) continue;
                for (size_t w = 0; w < ways[r].size(); ++w) {
                    int c = cost[at(mask, r, w)];
                    if (c == INT_MAX) continue;
                    for (size_t r2 = 0; r2 < n; ++r2) {
                        if (mask & (size_t{1} << r2)) continue;
                        for (size_t w2 = 0; w2 < ways[r2].size(); ++w2) {
                            const Stroke& s = ways[r2][w2];
                            int c2 = c + MoveCost(ways[r][w].to, s.from) +
                                     static_cast<int>(s.draw.size());
                            size_t i2 = at(mask | (size_t{1} << r2), r2, w2);
                            if (c2 < cost[i2]) {
                                cost[i2] = c2;
                                // Remembers the state this one was reached from; states that start
                                // a path keep -1.
                                prev[i2] = static_cast<int>(at(mask, r, w));
                            }
                        }
                    }
                }
            }
        }
        size_t full = states - 1;
        int best = INT_MAX;
        size_t bestState = 0;
        for (size_t r = 0; r < n; ++r) {
            for (size_t w = 0; w < ways[r].size(); ++w) {
                int c = cost[at(full, r, w)];
                if (c == INT_MAX) continue;
                // The closing move is part of the string, so it counts when the last run is
                // chosen.
                c += MoveCost(ways[r][w].to, end);
                if (c < best) best = c, bestState = at(full, r, w);
            }
        }
        // Walks back from the best final state to the first run and undoes the formula in at. With
        // 3 runs, state 35 is mask 5, run 2, way 1: 35 / 2 % 3 is 2 and 35 % 2 is 1.
        for (int s = static_cast<int>(bestState); s >= 0; s = prev[static_cast<size_t>(s)]) {
            size_t st = static_cast<size_t>(s);
            path.emplace_back(st / 2 % n, st % 2);
        }
        std::reverse(path.begin(), path.end());
    } else {
        std::vector<bool> done(n, false);
        Pixel at = origin;
        for (size_t k = 0; k < n; ++k) {
            int best = INT_MAX;
            std::pair<size_t, size_t> pick{0, 0};
            for (size_t r = 0; r < n; ++r) {
                if (done[r]) continue;
                for (size_t w = 0; w < ways[r].size(); ++w) {
                    // Only the move is compared here, not the length of the stroke or the way to
                    // end, so the result may be longer than the best one.
                    int c = MoveCost(at, ways[r][w].from);
                    if (c < best) best = c, pick = {r, w};
                }
            }
            done[pick.first] = true;
            at = ways[pick.first][pick.second].to;
            path.push_back(pick);
        }
    }

    std::string out;
    Pixel at = origin;
    for (auto [r, w] : path) {
        const Stroke& s = ways[r][w];
        out += Move(s.from.x - at.x, s.from.y - at.y) + s.draw;
        at = s.to;
    }
    return out + Move(end.x - at.x, end.y - at.y);
}

}  // namespace

// Duplicate pixels vanish in the set, and without ink only the move by advance is left. For ink at
// (0,-2), (0,-1) and (0,0) with advance 2 the result is "U2BF2": draw up, then move blind to (2,
// 0).
std::string Encode(std::vector<Pixel> ink, int advance) {
    std::set<Pixel> pixels(ink.begin(), ink.end());
    const Pixel end{advance, 0};
    if (pixels.empty()) return Move(advance, 0);
    // Ways of covering: horizontal runs only, vertical only, both, all four.
    std::string best;
    // Cover is greedy, so more directions do not always give a shorter string; each set is tried.
    // On equal length the earlier set wins.
    for (unsigned dirs : {1u, 2u, 3u, 15u}) {
        std::string s = Order(Cover(pixels, dirs), end);
        if (best.empty() || s.size() < best.size()) best = s;
    }
    return best;
}

// Starts at x, y and leaves the final position there. On a malformed command it returns false, but
// pixels already plotted and moves already made remain.
bool Run(const std::string& macro, int& x, int& y, const std::function<void(int, int)>& plot) {
    size_t i = 0;
    // Reads an optional sign and at least one digit at i, and reports whether a sign was there,
    // since M treats "+3" and "3" differently.
    auto number = [&](bool& signedFlag, int& value) {
        signedFlag = false;
        int sign = 1;
        if (i < macro.size() && (macro[i] == '+' || macro[i] == '-')) {
            signedFlag = true;
            sign = macro[i] == '-' ? -1 : 1;
            ++i;
        }
        if (i >= macro.size() || !std::isdigit(static_cast<unsigned char>(macro[i]))) return false;
        value = 0;
        while (i < macro.size() && std::isdigit(static_cast<unsigned char>(macro[i]))) {
            value = value * 10 + (macro[i++] - '0');
        }
        value *= sign;
        return true;
    };
    bool blind = false;
    bool back = false;
    while (i < macro.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(macro[i++])));
        if (c == ' ' || c == ';') continue;
        if (c == 'B') {
            // B and N only set a flag for the next movement, which clears both; blanks and
            // semicolons in between do not.
            blind = true;
            continue;
        }
        if (c == 'N') {
            back = true;
            continue;
        }
        int dx = 0, dy = 0;
        if (c == 'M') {
            bool sx, sy;
            int vx, vy;
            if (!number(sx, vx) || i >= macro.size() || macro[i++] != ',' || !number(sy, vy)) {
                return false;
            }
            // The sign of the first number decides for both: "M+3,5" is relative in x and y, while
            // "M3,5" is a target position.
            dx = sx ? vx : vx - x;
            dy = sx ? vy : vy - y;
            // A drawn line has to be horizontal, vertical or at 45 degrees, as the plotting loop
            // below moves by whole pixels; a blind move may go anywhere.
            if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy) && !blind) return false;
        } else {
            const char* letters = "RLDUFHEG";
            const char* p = std::strchr(letters, c);
            // strchr also finds the terminating zero, so a zero byte in the macro needs the second
            // test.
            if (!p || !*p) return false;
            // A letter without a number moves by one pixel.
            int n = 1;
            bool sgn;
            if (i < macro.size() && std::isdigit(static_cast<unsigned char>(macro[i]))) {
                number(sgn, n);
            }
            // Even places are forward letters and odd ones backward: 'H' is at 5, so it takes
            // entry 2, down and right, with sign -1, which is up and left.
            int k = static_cast<int>(p - letters);
            const Direction& d = kDirections[k / 2];
            int s = k % 2 ? -1 : 1;
            dx = d.dx * s * n;
            dy = d.dy * s * n;
        }
        if (!blind) {
            int steps = std::max(std::abs(dx), std::abs(dy));
            int sx = (dx > 0) - (dx < 0);
            int sy = (dy > 0) - (dy < 0);
            // Both ends are plotted, so a length of 0 still gives one pixel, and a pixel shared by
            // two strokes is reported twice.
            for (int t = 0; t <= steps; ++t) plot(x + sx * t, y + sy * t);
        }
        // After N the position stays where the stroke began.
        if (!back) x += dx, y += dy;
        blind = back = false;
    }
    return true;
}

}  // namespace strokes
