// Giving an extension back, over a scratch HKEY_CLASSES_ROOT of this process: each case
// sets up the extension's key and its backup key and compares whole key trees afterwards.
#include "uninstaller/Unit1.h"

#include <gtest/gtest.h>

#include <optional>
#include <typeinfo>

#include "classlib/testing/RegistryTree.h"
#include "classlib/testing/ScratchRegistry.h"
#include "product/Associations.h"
#include "rtl/SysUtils.h"

using classlib::testing::AnsiText;
using classlib::testing::KeyEntry;
using classlib::testing::ReadTree;
using classlib::testing::RegData;
using classlib::testing::RegistryTree;
using classlib::testing::ScratchRegistry;
using classlib::testing::ValueEntry;
using classlib::testing::WideText;
using classlib::testing::WriteTree;
using uninstaller::Przywroc;

namespace {

// A ScratchRegistry stands in for this root for the process, so every WriteTree, ReadTree and
// Przywroc call in these tests works on the scratch tree.
const HKEY kRoot = HKEY_CLASSES_ROOT;

// A key that is absent reads as the empty RegistryTree, which is how the expectations below say
// "deleted".
RegistryTree Tree(const std::string& key) { return ReadTree(kRoot, key); }

// Only the default value varies between callers; the Content Type and OpenWithProgids entries stay
// fixed, so the default alone decides whether the extension counts as bound to the product.
RegistryTree KeyWithDefault(const RegData& value) {
  return {{KeyEntry(L""), {}},
          {ValueEntry(L"", L""), value},
          {ValueEntry(L"", L"Content Type"), AnsiText("text/css")},
          {KeyEntry(L"OpenWithProgids"), {}},
          {ValueEntry(L"OpenWithProgids", L"VorlekFile"), {REG_NONE, ""}}};
}

// What another program left, and the installation kept aside.
RegistryTree FormerBinding() {
  // Unicode names, an empty binary value, a multi-string with embedded zeros and a nested subkey
  // check that moving the backup back keeps every value and key exact.
  return {
      {KeyEntry(L""), {}},
      {ValueEntry(L"", L""), AnsiText("CSSfile")},
      {ValueEntry(L"", L"Opis"), WideText(REG_SZ, L"Arkusz stylów Ελληνικά 中文")},
      {ValueEntry(L"", L"Empty"), {REG_BINARY, ""}},
      {ValueEntry(L"", L"Kinds"), WideText(REG_MULTI_SZ, std::wstring(L"a\0b\0", 4))},
      {KeyEntry(L"ShellNew\\Κλειδί"), {}},
      {KeyEntry(L"ShellNew"), {}},
      {ValueEntry(L"ShellNew\\Κλειδί", L""), {REG_DWORD, std::string("\x05\0\0\0", 4)}},
  };
}

// The product's class key is written in every case and must come through untouched.
const RegistryTree kClass = {{KeyEntry(L""), {}},
                             {KeyEntry(L"DefaultIcon"), {}},
                             {ValueEntry(L"DefaultIcon", L""), AnsiText("C:\\V\\Vorlek.exe,0")}};

TEST(Przywroc, GivesBackOnlyWhatTheProductHolds) {
  const RegistryTree bound = KeyWithDefault(AnsiText("VorlekFile"));
  // This differs from bound only in the case of its first letter and is expected to stay, so the
  // binding test compares case-sensitively.
  const RegistryTree foreign = KeyWithDefault(AnsiText("vorlekFile"));
  enum class After { kUnchanged, kFormer, kGone };
  const struct Case {
    const char* name;
    std::optional<RegistryTree> extension, backup;
    After after;
  } cases[] = {
      {"bound, with a backup", bound, FormerBinding(), After::kFormer},
      {"bound as an expandable string", KeyWithDefault(WideText(REG_EXPAND_SZ, L"VorlekFile")),
       FormerBinding(), After::kFormer},
      {"bound, no backup", bound, {}, After::kGone},
      {"foreign, with a backup", foreign, FormerBinding(), After::kUnchanged},
      {"foreign, no backup", foreign, {}, After::kUnchanged},
      {"missing, with a backup", {}, FormerBinding(), After::kUnchanged},
      {"an empty default", KeyWithDefault({REG_SZ, ""}), FormerBinding(), After::kUnchanged},
  };
  // Each case opens its own ScratchRegistry, so keys written by one case do not reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchRegistry scratch{kRoot};
    if (c.extension) WriteTree(kRoot, L".css", *c.extension);
    // For CSS the backup lives under "Qzn.css"; a case with no backup writes nothing there.
    if (c.backup) WriteTree(kRoot, L"Qzn.css", *c.backup);
    WriteTree(kRoot, L"VorlekFile", kClass);

    Przywroc("CSS");

    switch (c.after) {
      case After::kUnchanged:
        // value_or gives the empty tree for a key the case never wrote, matching how an absent key
        // reads.
        EXPECT_EQ(Tree(".css"), c.extension.value_or(RegistryTree{}));
        EXPECT_EQ(Tree("Qzn.css"), c.backup.value_or(RegistryTree{}));
        break;
      case After::kFormer:
        // The backup is now the extension key, and its old place is gone.
        EXPECT_EQ(Tree(".css"), *c.backup);
        EXPECT_EQ(Tree("Qzn.css"), RegistryTree{});
        break;
      case After::kGone:
        EXPECT_EQ(Tree(".css"), RegistryTree{});
        EXPECT_EQ(Tree("Qzn.css"), RegistryTree{});
        break;
    }
    EXPECT_EQ(Tree("VorlekFile"), kClass) << "the class stays";
  }
}

// A DWORD default is not text; the test expects the error before any key is touched.
TEST(Przywroc, ABindingThatIsNoTextRaisesTheTestsErrorAndChangesNothing) {
  ScratchRegistry scratch{kRoot};
  const RegistryTree css = KeyWithDefault({REG_DWORD, std::string("\x01\0\0\0", 4)});
  WriteTree(kRoot, L".css", css);
  WriteTree(kRoot, L"Qzn.css", FormerBinding());
  try {
    Przywroc("CSS");
    ADD_FAILURE() << "nothing raised";
  } catch (const rtl::Exception& e) {
    // Comparing typeid rules out a subclass: the raised object must be exactly rtl::Exception.
    EXPECT_EQ(typeid(e), typeid(rtl::Exception));
    EXPECT_STREQ(e.what(), product::kRegistryErrorText);
  }
  EXPECT_EQ(Tree(".css"), css);
  EXPECT_EQ(Tree("Qzn.css"), FormerBinding());
}

// Only one trailing backslash is dropped, so "\\" alone yields the empty path, which names no key.
TEST(SettingsKeyPath, DropsOneTrailingBackslash) {
  const struct {
    const char* line;
    const char* path;
  } cases[] = {
      {"Software\\Druvok\\Vorlek2.5\\", "Software\\Druvok\\Vorlek2.5"},
      {"Software\\Druvok\\Vorlek2.5", "Software\\Druvok\\Vorlek2.5"},
      {"Software\\Druvok\\Vorlek2.5\\\\", "Software\\Druvok\\Vorlek2.5\\"},
      {"\\", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(uninstaller::SettingsKeyPath(c.line), c.path) << c.line;
}

}  // namespace
