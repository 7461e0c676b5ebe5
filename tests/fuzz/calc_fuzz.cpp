// The calculator's engine driven by key sequences, one key a byte (the
// characters 0-9 . + - * / =, C for the C button, A for CE, D for the
// backspace key; any other byte is the key its value picks), checked after
// every key against a model of its rules that counts ten-thousandths in
// 128-bit integers: the entry, the display, the pending operator, the
// accumulator, the last input and the end of the pass after an error.
//
// The model is exact where the engine is: "+" and "-" on the scaled values,
// an overflow past the 64-bit range, a division by zero. It follows the
// engine where the engine says it differs from exact arithmetic:
// - an entry becomes a number through the platform's conversion to a
//   double first (about 15 digits survive), and that double times 10,000
//   is then rounded exactly;
// - "*" and "/" are worked in extended precision (a 64-bit mantissa), so a
//   result may be the other neighbour of the exact quotient when it lies
//   within the rounding error of a halfway point or of the range's ends (a
//   product below 2^64 is exact, and so must be its rounding). There the
//   model takes the engine's value, once it is one of the allowed ones.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc.h"

namespace {

using Wide = __int128;
constexpr Wide kLowest = -(static_cast<Wide>(1) << 63);
constexpr Wide kHighest = (static_cast<Wide>(1) << 63) - 1;
constexpr Wide kScale = 10000;
constexpr const char* kOverflow = "Overflow error";
constexpr const char* kDivisionByZero = "Division by zero";

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

Wide Magnitude(Wide v) {
    return v < 0 ? -v : v;
}

// Floor and ceiling of a / b for b > 0.
Wide FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
Wide CeilDiv(Wide a, Wide b) {
    return -FloorDiv(-a, b);
}

// n / d for d > 0 to the nearest integer, halves to the even one.
Wide NearestEven(Wide n, Wide d) {
    const Wide below = FloorDiv(n, d);
    const Wide twice = 2 * (n - below * d);  // 0 <= twice < 2d
    if (twice > d || (twice == d && below % 2 != 0)) return below + 1;
    return below;
}

// A text as the display groups it: thousands of the whole part split by
// commas, a leading minus kept in front, the fraction after a point only
// when it has digits.
std::string Grouped(const std::string& text) {
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    std::string out;
    if (!whole.empty() && whole[0] == '-') {
        out = "-";
        whole.erase(0, 1);
    }
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

std::string Decimal(Wide v) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    return digits;
}

// The display of a scaled value: "-" for a negative one, the whole part
// unless it is 0 (a lone "0" for zero), the fraction without trailing zeros.
std::string Result(Wide value) {
    const Wide magnitude = Magnitude(value);
    std::string text = value < 0 ? "-" : "";
    if (magnitude / kScale > 0) text += Decimal(magnitude / kScale);
    if (value == 0) text = "0";
    if (const Wide fraction = magnitude % kScale; fraction != 0) {
        std::string digits = Decimal(fraction + kScale).substr(1);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return Grouped(text);
}

// The scaled value of an entry: the double the platform makes of it, times
// 10,000, rounded exactly. False outside the range.
bool EntryValue(const std::string& entry, Wide& value) {
    const double number = entry.empty() ? 0.0 : std::strtod(entry.c_str(), nullptr);
    if (number == 0) {
        value = 0;
        return true;
    }
    int exponent = 0;
    const double fraction = std::frexp(number, &exponent);
    const Wide mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;  // number = mantissa * 2^exponent, both exact
    Wide scaled = mantissa * kScale;
    if (exponent >= 0) {
        if (exponent > 40) return false;  // far past the range
        scaled <<= exponent;
    } else if (-exponent < 120) {
        scaled = NearestEven(scaled, static_cast<Wide>(1) << -exponent);
    } else {
        scaled = 0;
    }
    if (scaled > kHighest || scaled < kLowest) return false;
    value = scaled;
    return true;
}

// The integers an operation may give: exactly one where the engine is
// exact, else those within its rounding error of the exact value.
struct Allowed {
    Wide lowest, highest;
};

Allowed Operation(Wide a, char op, Wide b) {
    switch (op) {
        case '+':
            return {a + b, a + b};
        case '-':
            return {a - b, a - b};
        case '*':
        case '/': {
            Wide numerator = op == '*' ? a * b : a * kScale;
            Wide divisor = op == '*' ? kScale : b;
            if (divisor < 0) {
                numerator = -numerator;
                divisor = -divisor;
            }
            if (op == '*' && Magnitude(numerator) < (static_cast<Wide>(1) << 64)) {
                const Wide exact = NearestEven(numerator, divisor);
                return {exact, exact};
            }
            // |c - q| <= 1/2 + |q| * 2^-61 for the exact quotient q, worked
            // on the remainder so that nothing overflows.
            const Wide slack = (Magnitude(numerator) >> 60) + 1;
            const Wide whole = FloorDiv(numerator, divisor);
            const Wide rest = numerator - whole * divisor;
            return {whole + CeilDiv(2 * rest - divisor - slack, 2 * divisor),
                    whole + FloorDiv(2 * rest + divisor + slack, 2 * divisor)};
        }
        default:
            return {a, a};
    }
}

enum class Last { None, Number, Operator, Equals };

const char* LastName(Last last) {
    switch (last) {
        case Last::Number:
            return "NUMB";
        case Last::Operator:
            return "OP";
        case Last::Equals:
            return "EQUAL";
        default:
            return "";
    }
}

struct Model {
    std::string entry;
    Last last = Last::None;
    Wide accumulator = 0;
    char pending = 0;
    bool hasAccumulator = false;
    std::string display;
    bool reset = false;  // an error ended the key's operation

    void Reset(const char* message) {
        entry.clear();
        display = message;
        accumulator = 0;
        pending = 0;
        hasAccumulator = false;
        last = Last::None;
        reset = true;
    }

    // The pending operation on the entry; engine is the engine after the
    // whole key, whose accumulator then holds the result (or whose display
    // tells the error). False after a reset.
    bool Apply(const CalculatorState& engine) {
        Wide operand = 0;
        if (!EntryValue(entry, operand)) {
            Reset(kOverflow);
            return false;
        }
        if (pending == '/' && operand == 0) {
            Reset(kDivisionByZero);
            return false;
        }
        const Allowed allowed = Operation(accumulator, pending, operand);
        const bool mayOverflow = allowed.highest > kHighest || allowed.lowest < kLowest;
        const bool mayFit = allowed.highest >= kLowest && allowed.lowest <= kHighest;
        if (!mayFit) {
            Reset(kOverflow);
            return false;
        }
        if (allowed.lowest == allowed.highest) {
            accumulator = allowed.lowest;
            return true;
        }
        if (engine.Display == kOverflow && engine.SkipRestOfPass) {
            Check(mayOverflow);
            Reset(kOverflow);
            return false;
        }
        Check(engine.Accumulator >= allowed.lowest && engine.Accumulator <= allowed.highest);
        accumulator = engine.Accumulator;
        return true;
    }

    void StartNumber() {
        if (last == Last::Equals) {
            display.clear();
            entry.clear();
            hasAccumulator = false;
        }
        if (last == Last::Operator) display.clear();
    }

    void Digit(int digit) {
        if (entry.size() >= 22 || (digit == 0 && entry == "0")) return;
        StartNumber();
        last = Last::Number;
        entry += static_cast<char>('0' + digit);
        display = Grouped(entry);
    }

    void Point() {
        if (entry.size() >= 22 || entry.find('.') != std::string::npos) return;
        StartNumber();
        last = Last::Number;
        if (entry.empty()) entry = "0";
        entry += '.';
        display = Grouped(entry);
    }

    void Equals(const CalculatorState& engine) {
        if (hasAccumulator && last == Last::Number) {
            if (!Apply(engine)) return;
            display = Result(accumulator);
        }
        if (pending != 0) {
            display = Result(accumulator);
            entry.clear();
            hasAccumulator = true;
            pending = 0;
            last = Last::Equals;
        }
    }

    void Operator(char op, const CalculatorState& engine) {
        if (hasAccumulator && last == Last::Number) {
            if (!Apply(engine)) return;
            display = Result(accumulator);
        }
        pending = op;
        if (!hasAccumulator && !EntryValue(entry, accumulator)) {
            Reset(kOverflow);
            return;
        }
        if (last == Last::Number) entry.clear();
        hasAccumulator = true;
        last = Last::Operator;
    }

    void Delete() {
        if (entry.empty()) return;
        entry.pop_back();
        display = Grouped(entry);
    }
};

char KeyOf(uint8_t byte) {
    static const char kKeys[] = "0123456789.+-*/=CAD";
    for (const char* k = kKeys; *k; ++k) {
        if (byte == static_cast<uint8_t>(*k)) return *k;
    }
    return kKeys[byte % (sizeof kKeys - 1)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CalculatorState engine;
    Model model;
    for (size_t i = 0; i < size; ++i) {
        const char key = KeyOf(data[i]);
        engine.SkipRestOfPass = false;
        model.reset = false;
        if (key >= '0' && key <= '9') {
            EnterDigit(engine, key - '0');
            model.Digit(key - '0');
        } else if (key == '.') {
            EnterPoint(engine);
            model.Point();
        } else if (key == '=') {
            PressEquals(engine);
            model.Equals(engine);
        } else if (key == 'C') {
            ClearEntry(engine);
            model.entry.clear();
            model.display.clear();
        } else if (key == 'A') {
            ClearAll(engine);
            model = Model();
        } else if (key == 'D') {
            DeleteLast(engine);
            model.Delete();
        } else {
            PressOperator(engine, key);
            model.Operator(key, engine);
        }
        Check(engine.Entry == model.entry);
        Check(engine.Display == model.display);
        Check(engine.LastInput == LastName(model.last));
        Check(engine.PendingOp == model.pending);
        Check(engine.HasAccumulator == model.hasAccumulator);
        Check(engine.Accumulator == model.accumulator);
        Check(engine.SkipRestOfPass == model.reset);
        Check(engine.Entry.size() <= 22);
    }
    return 0;
}
