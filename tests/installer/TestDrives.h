// What the tests of the companion search rely on in the test run's prefix: drives m: (fixed),
// n: (network), o: (removable) and p: (CD-ROM) holding the trees of test-drives.sh, and
// Wine's own c:, which holds programs of its own.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/testing/RegistryTree.h"

namespace wizardtest {

// Fails the test when the drives are not there as the cases need them.
void ExpectTestDrives();

// A program setting as the search leaves it over the test drives: a program of theirs at its
// place, others empty; or a program found on c:, which names an existing file of its name.
void ExpectFound(const std::string& name, const std::string& value);

// Values as the ANSI interface stores them: REG_DWORD, or REG_SZ with its zero byte.
classlib::testing::RegData Dword(DWORD value);
classlib::testing::RegData Text(const std::string& text);

// How many values key below root holds itself.
size_t ValueCount(HKEY root, const std::string& key);

}  // namespace wizardtest
