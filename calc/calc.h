// The calculator: four functions on fixed-point numbers with four decimals,
// applied from left to right as they are entered.
#pragma once

#include <cstdint>
#include <string>

#include "nelvolib.h"

// The engine's state, as the calculator window holds it. Values are fixed
// point: the stored integer is the value times 10,000.
struct CalculatorState {
    std::string Entry;      // the number being typed, at most 22 characters
    std::string LastInput;  // "", "NUMB", "OP" or "EQUAL"
    int64_t Accumulator = 0;
    char PendingOp = 0;  // '+', '-', '*', '/' or 0 for none
    bool HasAccumulator = false;
    std::string Display;          // the text the display shows
    bool SkipRestOfPass = false;  // set by a division by zero or an overflow
};

void EnterDigit(CalculatorState& calc, int digit);
void EnterPoint(CalculatorState& calc);
void ClearEntry(CalculatorState& calc);
void ClearAll(CalculatorState& calc);
void PressEquals(CalculatorState& calc);
void PressOperator(CalculatorState& calc, char op);
void DeleteLast(CalculatorState& calc);
std::string GroupDigits(const std::string& text);
// The result text of a fixed-point value, grouped for the display.
std::string ResultText(int64_t value);

// The window. The caller saved the desktop as "DESKTOP"; the calculator puts
// it back when it closes.
void Calculator();
