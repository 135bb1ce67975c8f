// Texts between the ANSI code page, in which the programs hold them, and UTF-16, which
// some system interfaces take.
#pragma once

#include <string>
#include <string_view>

namespace classlib {

std::wstring AnsiToWide(std::string_view text);
// Characters the code page lacks become its default character.
std::string WideToAnsi(std::wstring_view text);

}  // namespace classlib
