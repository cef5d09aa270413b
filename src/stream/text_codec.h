// Conversion between the program's UTF-8 texts and the CP1251 bytes of model files and text
// exports.
#pragma once

#include <string>

// A character that CP1251 cannot hold becomes "?".
std::string Utf8ToCp1251(const std::string& utf8);
std::string Cp1251ToUtf8(const std::string& cp1251);
// Whether every character of the text can be stored in CP1251.
bool IsCp1251Representable(const std::string& utf8);
