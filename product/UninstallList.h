// The uninstall list "uninstall.dat": what an installation leaves for the uninstaller.
//
// Line 1 is the settings key's path under HKEY_CURRENT_USER with a trailing "\"; lines 2
// to 7 are the Windows folder followed by each shortcut suffix, in this order; then one line
// per archive member, the target folder plus the member's name, last member first. Every
// line ends in CR LF; bytes are written as held, with no code-page conversion.
#pragma once

#include <array>
#include <string_view>

namespace product {

inline constexpr std::string_view kUninstallListName = "uninstall.dat";
inline constexpr std::string_view kSettingsKeyLine = "Software\\Druvok\\Vorlek2.5\\";
inline constexpr std::array<std::string_view, 6> kShortcutSuffixes = {
    "sendto\\vorlek.lnk",
    "pulpit\\vorlek.lnk",
    "ulubione\\vorlek.lnk",
    "menu start\\vorlek.lnk",
    "menu start\\programy\\vorlek.lnk",
    "menu start\\programy\\autostart\\vorlek.lnk",
};

}  // namespace product
