// The calculator's engine: the number being typed, the running value and the
// pending operator, the fixed-point arithmetic with four decimals, the number
// format of the display and the two error resets. Nothing here draws; the
// window shows whatever lands in Display.
//
// Values are 64-bit integers counting ten-thousandths. Every rounding goes to
// the nearest ten-thousandth, a value exactly halfway to the even neighbour.
// "*" and "/" are worked in extended precision (a 64-bit mantissa) where the
// compiler's long double has one, and otherwise exactly in 128-bit integers.
// No operation ever overflows a machine integer or converts an out-of-range
// floating value: every result is checked against the range first, and a
// failure ends in the overflow reset.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc.h"

#if LDBL_MANT_DIG >= 64
#define CALC_EXTENDED_PRECISION 1
#else
#define CALC_EXTENDED_PRECISION 0
#endif

static constexpr int64_t kScale = 10000;
static constexpr size_t kMaxEntry = 22;

// Back to the opening values, with a message on the display. The rest of the
// operation and of the window's polling pass is skipped.
static void Reset(CalculatorState& calc, const char* message) {
    calc.Entry.clear();
    calc.Display = message;
    calc.Accumulator = 0;
    calc.PendingOp = 0;
    calc.HasAccumulator = false;
    calc.LastInput.clear();
    calc.SkipRestOfPass = true;
}

static void Overflow(CalculatorState& calc) {
    Reset(calc, "Overflow error");
}

#if CALC_EXTENDED_PRECISION

// A scaled value in long double rounded to a whole number of ten-thousandths,
// halves to the even neighbour; false for NaN, infinity or a value outside
// the 64-bit range. The range's ends are powers of two and so exact.
static bool RoundToFixed(long double scaled, int64_t& result) {
    if (!std::isfinite(scaled)) return false;
    const long double below = std::floor(scaled);
    const long double fraction = scaled - below;  // exact
    long double rounded = below;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(below, 2.0L) != 0.0L)) {
        rounded = below + 1.0L;
    }
    if (rounded < -0x1p63L || rounded >= 0x1p63L) return false;
    result = static_cast<int64_t>(rounded);
    return true;
}

#else

// n / d for d > 0, rounded to the nearest integer, halves to the even one.
static __int128 DivideRounded(__int128 n, __int128 d) {
    __int128 quotient = n / d;
    __int128 remainder = n % d;  // takes the sign of n
    __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice > d || (twice == d && quotient % 2 != 0)) quotient += n < 0 ? -1 : 1;
    return quotient;
}

static bool FitsFixed(__int128 value, int64_t& result) {
    if (value < INT64_MIN || value > INT64_MAX) return false;
    result = static_cast<int64_t>(value);
    return true;
}

#endif

// Entry to number: the platform's text-to-number conversion gives a double,
// which is then rounded into the fixed-point type. An empty entry is 0.
static bool EntryValue(const std::string& entry, int64_t& result) {
    const double value = entry.empty() ? 0.0 : std::strtod(entry.c_str(), nullptr);
    if (!std::isfinite(value)) return false;
#if CALC_EXTENDED_PRECISION
    // A double times 10,000 (625 times a power of two) needs at most 63 bits
    // of mantissa: the product is exact.
    return RoundToFixed(static_cast<long double>(value) * kScale, result);
#else
    // value = mantissa * 2^exponent exactly, with a 53-bit integer mantissa.
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    if (exponent > 64) return false;  // beyond 2^64 before scaling
    const __int128 mantissa = static_cast<int64_t>(std::ldexp(fraction, DBL_MANT_DIG));
    exponent -= DBL_MANT_DIG;
    __int128 scaled = mantissa * kScale;
    if (exponent >= 0) {
        scaled <<= exponent;  // below 2^(53 + 14 + 11): no overflow
    } else if (exponent > -100) {
        scaled = DivideRounded(scaled, static_cast<__int128>(1) << -exponent);
    } else {
        scaled = 0;  // far below half a ten-thousandth
    }
    return FitsFixed(scaled, result);
#endif
}

// a op b on scaled values; false on an overflow. A divisor of 0 never
// arrives here.
static bool Arithmetic(int64_t a, char op, int64_t b, int64_t& result) {
    switch (op) {
        case '+':
            return !__builtin_add_overflow(a, b, &result);
        case '-':
            return !__builtin_sub_overflow(a, b, &result);
#if CALC_EXTENDED_PRECISION
        case '*':
            return RoundToFixed(static_cast<long double>(a) * static_cast<long double>(b) / kScale,
                                result);
        case '/': {
            const long double left = static_cast<long double>(a) / kScale;
            const long double right = static_cast<long double>(b) / kScale;
            return RoundToFixed(left / right * kScale, result);
        }
#else
        case '*': {
            const __int128 product = static_cast<__int128>(a) * b;
            return FitsFixed(DivideRounded(product, kScale), result);
        }
        case '/': {
            __int128 numerator = static_cast<__int128>(a) * kScale;
            __int128 divisor = b;
            if (divisor < 0) {
                numerator = -numerator;
                divisor = -divisor;
            }
            return FitsFixed(DivideRounded(numerator, divisor), result);
        }
#endif
        default:
            result = a;
            return true;
    }
}

// The pending operation, with its right operand taken from Entry. False when
// it ended in one of the two resets: the caller then stops.
static bool ApplyPending(CalculatorState& calc) {
    int64_t operand = 0;
    if (!EntryValue(calc.Entry, operand)) {
        Overflow(calc);
        return false;
    }
    if (calc.PendingOp == '/' && operand == 0) {
        Reset(calc, "Division by zero");
        return false;
    }
    int64_t result = 0;
    if (!Arithmetic(calc.Accumulator, calc.PendingOp, operand, result)) {
        Overflow(calc);
        return false;
    }
    calc.Accumulator = result;
    return true;
}

// Steps shared by a digit and the point: after "=" a new calculation begins,
// after an operator the display is cleared for the new number.
static void StartNumber(CalculatorState& calc) {
    if (calc.LastInput == "EQUAL") {
        calc.Display.clear();
        calc.Entry.clear();
        calc.HasAccumulator = false;
    }
    if (calc.LastInput == "OP") calc.Display.clear();
}

void EnterDigit(CalculatorState& calc, int digit) {
    if (calc.Entry.size() >= kMaxEntry) return;
    if (digit == 0 && calc.Entry == "0") return;
    StartNumber(calc);
    calc.LastInput = "NUMB";
    calc.Entry += static_cast<char>('0' + digit);
    calc.Display = GroupDigits(calc.Entry);
}

void EnterPoint(CalculatorState& calc) {
    if (calc.Entry.size() >= kMaxEntry || calc.Entry.find('.') != std::string::npos) return;
    StartNumber(calc);
    calc.LastInput = "NUMB";
    if (calc.Entry.empty()) calc.Entry = "0";
    calc.Entry += '.';
    calc.Display = GroupDigits(calc.Entry);
}

void ClearEntry(CalculatorState& calc) {
    calc.Entry.clear();
    calc.Display.clear();
}

void ClearAll(CalculatorState& calc) {
    calc.Entry.clear();
    calc.Display.clear();
    calc.Accumulator = 0;
    calc.PendingOp = 0;
    calc.HasAccumulator = false;
    calc.LastInput.clear();
}

void PressEquals(CalculatorState& calc) {
    if (calc.HasAccumulator && calc.LastInput == "NUMB") {
        if (!ApplyPending(calc)) return;
        calc.Display = ResultText(calc.Accumulator);
    }
    if (calc.PendingOp != 0) {
        calc.Display = ResultText(calc.Accumulator);
        calc.Entry.clear();
        calc.HasAccumulator = true;
        calc.PendingOp = 0;
        calc.LastInput = "EQUAL";
    }
}

void PressOperator(CalculatorState& calc, char op) {
    if (calc.HasAccumulator && calc.LastInput == "NUMB") {
        if (!ApplyPending(calc)) return;
        calc.Display = ResultText(calc.Accumulator);
    }
    calc.PendingOp = op;
    if (!calc.HasAccumulator && !EntryValue(calc.Entry, calc.Accumulator)) {
        Overflow(calc);
        return;
    }
    if (calc.LastInput == "NUMB") calc.Entry.clear();
    calc.HasAccumulator = true;
    calc.LastInput = "OP";
}

void DeleteLast(CalculatorState& calc) {
    if (calc.Entry.empty()) return;
    calc.Entry.pop_back();
    calc.Display = calc.Entry.empty() ? std::string() : GroupDigits(calc.Entry);
}

std::string GroupDigits(const std::string& text) {
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    std::string sign;
    if (!whole.empty() && whole[0] == '-') {
        sign = "-";
        whole.erase(0, 1);
    }
    std::string groups;
    while (whole.size() > 3) {
        groups = "," + whole.substr(whole.size() - 3) + groups;
        whole.resize(whole.size() - 3);
    }
    std::string result = sign + whole + groups;
    if (!fraction.empty()) result += "." + fraction;
    return result;
}

std::string ResultText(int64_t value) {
    // The magnitude in unsigned arithmetic, so that the lowest value has one.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const uint64_t whole = magnitude / kScale;
    uint64_t fraction = magnitude % kScale;
    std::string text = value < 0 ? "-" : "";
    if (whole > 0) text += std::to_string(whole);
    if (value == 0) text = "0";
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return GroupDigits(text);
}
