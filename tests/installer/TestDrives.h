// What the tests of the companion search rely on in the test run's prefix: drives d: (fixed),
// e: (network), f: (removable) and g: (CD-ROM) holding the trees of test-drives.sh, and
// Wine's own c:, which holds programs of its own.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace wizardtest {

// Fails the test when the drives are not there as the cases need them.
void ExpectTestDrives();

// A program setting as the search leaves it over the test drives: a program of theirs at its
// place, others empty; or a program found on c:, which names an existing file of its name.
void ExpectFound(const std::string& name, const std::string& value);

// A registry value's type and bytes.
struct RegValue {
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const RegValue&) const = default;
};
RegValue Text(const std::string& text);  // with its zero byte
RegValue Dword(DWORD value);

// Every value of key below root; empty when the key does not exist.
std::map<std::string, RegValue> ValuesOf(HKEY root, const std::string& key);

}  // namespace wizardtest
