// Keys as the windows compare them: one key read without waiting, its
// letters turned into small letters; an extended key is byte 0 and the scan
// code's character (small too, so Up is "\0h").
#pragma once

#include <string>

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kTab = "\t";
inline const std::string kBackspace = "\b";
inline const std::string kShiftTab = std::string("\0\x0f", 2);
inline const std::string kUp = std::string("\0h", 2);
inline const std::string kDown = std::string("\0p", 2);
inline const std::string kLeft = std::string("\0k", 2);
inline const std::string kRight = std::string("\0m", 2);
inline const std::string kPageUp = std::string("\0i", 2);
inline const std::string kPageDown = std::string("\0q", 2);
inline const std::string kHome = std::string("\0g", 2);
inline const std::string kEnd = std::string("\0o", 2);

// One key without waiting, in small letters; "" when none was pressed.
std::string ReadKey();
