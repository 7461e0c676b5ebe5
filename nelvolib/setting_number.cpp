// The number at the start of a setting's text, read the way BASIC's VAL
// reads one: blanks first, then an optional sign, digits with an optional
// decimal point, and an optional exponent (E or D). Whatever follows the
// number is ignored; a text that does not begin with one gives 0.
#include <charconv>
#include <cmath>

#include "nelvolib.h"

static bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

double SettingNumber(const std::string& text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // The number is copied in the form from_chars takes: digits, point,
    // "e" and the exponent. leadPlaces tells where the first significant
    // digit stands (1 for the units), for telling overflow from underflow.
    std::string number;
    bool anyDigit = false;
    long leadPlaces = 0;
    bool significant = false;
    for (; i < n && IsDigit(text[i]); ++i) {
        anyDigit = true;
        number += text[i];
        if (text[i] != '0') significant = true;
        if (significant) ++leadPlaces;
    }
    if (i < n && text[i] == '.') {
        number += '.';
        for (++i; i < n && IsDigit(text[i]); ++i) {
            anyDigit = true;
            number += text[i];
            if (!significant && text[i] != '0') significant = true;
            if (!significant) --leadPlaces;
        }
    }
    if (!anyDigit) return 0.0;

    long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        if (j < n && IsDigit(text[j])) {  // an E without digits is not an exponent
            for (; j < n && IsDigit(text[j]); ++j) {
                if (exponent < 1000000) exponent = exponent * 10 + (text[j] - '0');
            }
            if (expNegative) exponent = -exponent;
            number += 'e';
            number += std::to_string(exponent);
        }
    }

    double value = 0.0;
    std::errc error = std::from_chars(number.data(), number.data() + number.size(), value).ec;
    if (error == std::errc::result_out_of_range) {
        value = leadPlaces + exponent > 0 ? HUGE_VAL : 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}
