// The association test and the binding over a scratch HKEY_CLASSES_ROOT of this process:
// each case sets up the keys it needs, binds, and compares whole key trees afterwards.
#include "product/Associations.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <typeinfo>

#include "classlib/testing/RegistryTree.h"
#include "classlib/testing/ScratchRegistry.h"
#include "installer/Binding.h"
#include "rtl/SysUtils.h"

using classlib::testing::AnsiText;
using classlib::testing::AnsiValue;
using classlib::testing::KeyEntry;
using classlib::testing::MakeKey;
using classlib::testing::ReadTree;
using classlib::testing::RegData;
using classlib::testing::RegistryTree;
using classlib::testing::ScratchRegistry;
using classlib::testing::ValueEntry;
using classlib::testing::WideText;
using classlib::testing::WriteTree;
using installer::Skojarz;
using product::Zarejestrowany;

namespace {

const HKEY kRoot = HKEY_CLASSES_ROOT;
// Ends in a backslash, as Skojarz needs of targetDir; "Vorlek.exe" is appended to it directly.
const std::string kTarget = "C:\\Vorlekv2.5\\";

// Names in the returned tree are relative to key, so it compares with trees given to WriteTree for
// the same key; the cases compare it with an empty RegistryTree to check that a key is absent.
RegistryTree Tree(const std::string& key) { return ReadTree(kRoot, key); }

// What a bound extension key holds when nothing else was there.
RegistryTree BoundKey() {
  // KeyEntry(L"") is the key itself and ValueEntry(L"", L"") its default value, so the key holds
  // no subkeys and no other values.
  return {{KeyEntry(L""), {}}, {ValueEntry(L"", L""), AnsiText("VorlekFile")}};
}

// The product's class as a binding into target leaves it: four values, nothing else.
RegistryTree ClassTree(const std::string& target) {
  // Program and document are each quoted; with kTarget this is "C:\Vorlekv2.5\Vorlek.exe" in
  // quotes, a blank, then "%1" in quotes. The open and Edytuj verbs share the text.
  const std::string command = "\"" + target + "Vorlek.exe\" \"%1\"";
  return {
      {KeyEntry(L""), {}},
      {KeyEntry(L"DefaultIcon"), {}},
      {ValueEntry(L"DefaultIcon", L""), AnsiText(target + "Vorlek.exe,0")},
      {KeyEntry(L"shell"), {}},
      {KeyEntry(L"shell\\open"), {}},
      {KeyEntry(L"shell\\open\\command"), {}},
      {ValueEntry(L"shell\\open\\command", L""), AnsiText(command)},
      {KeyEntry(L"shell\\Edytuj"), {}},
      {ValueEntry(L"shell\\Edytuj", L""), AnsiText("Otwórz w Vorlek...")},
      {KeyEntry(L"shell\\Edytuj\\command"), {}},
      {ValueEntry(L"shell\\Edytuj\\command", L""), AnsiText(command)},
  };
}

// Another program's binding, as Windows leaves one.
RegistryTree ForeignKey() {
  // Its default value is not "VorlekFile", so Zarejestrowany sees it as another program's key; the
  // REG_NONE value and the subkey test that a move keeps more than the default value.
  return {
      {KeyEntry(L""), {}},
      {ValueEntry(L"", L""), AnsiText("phpfile")},
      {ValueEntry(L"", L"Content Type"), AnsiText("application/x-php")},
      {KeyEntry(L"OpenWithProgids"), {}},
      {ValueEntry(L"OpenWithProgids", L"phpfile"), {REG_NONE, ""}},
  };
}

RegistryTree WithDefault(RegistryTree tree, const RegData& value) {
  // Replaces or adds the default value and keeps every other entry. The tests use it to build the
  // product's own extension key and to state what a key not moved becomes.
  tree[ValueEntry(L"", L"")] = value;
  return tree;
}

// The text of the exception that action raises; it must be a plain rtl::Exception.
std::string RaisedText(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    // A subclass caught through the base fails this check; an exception of any other type is not
    // caught here and fails the test.
    EXPECT_EQ(typeid(e), typeid(rtl::Exception)) << e.what();
    return e.what();
  }
  return "(nothing raised)";
}

TEST(Skojarz, ChangesTheKeysAsTheirStateSays) {
  const RegistryTree product = WithDefault(ForeignKey(), AnsiText("VorlekFile"));
  const RegistryTree oldBackup = {{KeyEntry(L""), {}}, {ValueEntry(L"", L""), AnsiText("txtfile")}};
  // kBound: the key ends as BoundKey(). kFormerWithDefault: the key keeps its earlier tree, with
  // only the default value rewritten.
  enum class Ext { kBound, kFormerWithDefault };
  enum class Backup { kNone, kUnchanged, kFormerExtension };
  const struct Case {
    const char* name;
    std::optional<RegistryTree> extension, backup;
    bool boundBefore;
    Ext ext;
    Backup after;
  } cases[] = {
      {"missing, no backup", {}, {}, false, Ext::kBound, Backup::kNone},
      {"missing, backup", {}, oldBackup, false, Ext::kBound, Backup::kUnchanged},
      {"foreign, no backup", ForeignKey(), {}, false, Ext::kBound, Backup::kFormerExtension},
      {"foreign, backup", ForeignKey(), oldBackup, false, Ext::kFormerWithDefault,
       Backup::kUnchanged},
      {"the product's, no backup", product, {}, true, Ext::kFormerWithDefault, Backup::kNone},
      {"the product's, backup", product, oldBackup, true, Ext::kFormerWithDefault,
       Backup::kUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchRegistry scratch{kRoot};
    if (c.extension) WriteTree(kRoot, L".php", *c.extension);
    if (c.backup) WriteTree(kRoot, L"Qzn.php", *c.backup);
    // True only where the seeded key's default value already names the class.
    EXPECT_EQ(Zarejestrowany("PHP"), c.boundBefore);

    Skojarz("PHP", kTarget);

    EXPECT_TRUE(Zarejestrowany("PHP"));
    EXPECT_EQ(Tree(".php"), c.ext == Ext::kBound
                                ? BoundKey()
                                : WithDefault(*c.extension, AnsiText("VorlekFile")));
    switch (c.after) {
      case Backup::kNone: EXPECT_EQ(Tree("Qzn.php"), RegistryTree{}); break;
      case Backup::kUnchanged: EXPECT_EQ(Tree("Qzn.php"), *c.backup); break;
      case Backup::kFormerExtension: EXPECT_EQ(Tree("Qzn.php"), *c.extension); break;
    }
    EXPECT_EQ(Tree("VorlekFile"), ClassTree(kTarget));
    // The ANSI interface's view: the text and exactly one zero byte.
    EXPECT_EQ(AnsiValue(kRoot, ".php", ""), (RegData{REG_SZ, std::string("VorlekFile\0", 11)}));
  }
}

// The default value is compared in full with "VorlekFile", with no case folding or trimming. A
// string of either string type counts up to its first zero, and other value types raise
// kRegistryErrorText before anything is written.
TEST(Skojarz, OnlyTheExactTextOfAStringNamesTheProduct) {
  const struct Case {
    const char* name;
    std::optional<RegData> value;  // the default value; none: the key holds only a named one
    enum { kForeign, kProducts, kRaises } answer;
  } cases[] = {
      {"a letter in another case", AnsiText("vorlekFile"), Case::kForeign},
      {"capitals", AnsiText("VORLEKFILE"), Case::kForeign},
      {"a trailing blank", AnsiText("VorlekFile "), Case::kForeign},
      {"empty data", RegData{REG_SZ, ""}, Case::kForeign},
      {"an empty text", AnsiText(""), Case::kForeign},
      {"no default value", std::nullopt, Case::kForeign},
      {"an expandable string", WideText(REG_EXPAND_SZ, L"VorlekFile"), Case::kProducts},
      {"more bytes after a zero", WideText(REG_SZ, std::wstring(L"VorlekFile\0old", 14)),
       Case::kProducts},
      {"a DWORD", RegData{REG_DWORD, std::string("\x01\0\0\0", 4)}, Case::kRaises},
      {"binary text", RegData{REG_BINARY, "VorlekFile"}, Case::kRaises},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchRegistry scratch{kRoot};
    // The named value keeps the key present and not empty in the "no default value" case.
    RegistryTree before = {{KeyEntry(L""), {}}, {ValueEntry(L"", L"Content Type"), AnsiText("x")}};
    if (c.value) before[ValueEntry(L"", L"")] = *c.value;
    WriteTree(kRoot, L".php", before);

    if (c.answer == Case::kRaises) {
      EXPECT_EQ(RaisedText([] { Zarejestrowany("PHP"); }), product::kRegistryErrorText);
      EXPECT_EQ(RaisedText([] { Skojarz("PHP", kTarget); }), product::kRegistryErrorText);
      // Nothing changed for the extension, and the class was not written.
      EXPECT_EQ(Tree(".php"), before);
      EXPECT_EQ(Tree("Qzn.php"), RegistryTree{});
      EXPECT_EQ(Tree("VorlekFile"), RegistryTree{});
      continue;
    }
    EXPECT_EQ(Zarejestrowany("PHP"), c.answer == Case::kProducts);
    Skojarz("PHP", kTarget);
    if (c.answer == Case::kForeign) {
      // No backup existed, so the foreign key was moved whole, named value included, and the
      // extension key was rebuilt with nothing but the default value.
      EXPECT_EQ(Tree("Qzn.php"), before);
      EXPECT_EQ(Tree(".php"), BoundKey());
    } else {
      EXPECT_EQ(Tree("Qzn.php"), RegistryTree{});
      EXPECT_EQ(Tree(".php"), WithDefault(before, AnsiText("VorlekFile")));
    }
  }
}

// Value types, non-ASCII names and a nested subkey check that the move copies every entry by its
// raw bytes.
TEST(Skojarz, KeepsAForeignBindingAsideWholeAndByteForByte) {
  ScratchRegistry scratch{kRoot};
  const RegistryTree foreign = {
      {KeyEntry(L""), {}},
      {ValueEntry(L"", L""), AnsiText("PHPEdit.php")},
      {ValueEntry(L"", L"Content Type"), AnsiText("text/php")},
      {ValueEntry(L"", L"PerceivedType"), WideText(REG_EXPAND_SZ, L"%TEXT%")},
      {ValueEntry(L"", L"Editors"), WideText(REG_MULTI_SZ, std::wstring(L"PHPEdit\0Νότα\0", 13))},
      {ValueEntry(L"", L"Ελληνικά και 中文"), WideText(REG_SZ, L"Επεξεργαστής 編集")},
      {ValueEntry(L"", L"Flags"), {REG_DWORD, std::string("\x10\0\0\0", 4)}},
      {ValueEntry(L"", L"Empty"), {REG_SZ, ""}},
      {KeyEntry(L"OpenWithProgids"), {}},
      {ValueEntry(L"OpenWithProgids", L"PHPEdit.php"), {REG_NONE, ""}},
      {ValueEntry(L"OpenWithProgids", L"文書.php"), {REG_NONE, ""}},
      {KeyEntry(L"ShellNew"), {}},
      {ValueEntry(L"ShellNew", L"FileName"), AnsiText("szablon.php")},
      {KeyEntry(L"ShellNew\\Κλειδί"), {}},
      {ValueEntry(L"ShellNew\\Κλειδί", L""), {REG_BINARY, std::string("\0\xff\x01", 3)}},
  };
  WriteTree(kRoot, L".php", foreign);

  Skojarz("PHP", kTarget);

  EXPECT_EQ(Tree("Qzn.php"), foreign);
  EXPECT_EQ(Tree(".php"), BoundKey());
  EXPECT_EQ(Tree("VorlekFile"), ClassTree(kTarget));
}

// "ZĄB" gives ".zĄb": only A to Z are lowered, and the backup name is "Qzn" followed by the
// extension key.
TEST(Skojarz, NamesTheKeysWithOnlyAToZLowered) {
  const struct Case {
    const char* extension;
    const wchar_t *key, *backup;
  } cases[] = {
      {"php", L".php", L"Qzn.php"},
      {"Php", L".php", L"Qzn.php"},
      {"PHP", L".php", L"Qzn.php"},
      {"ZĄB", L".zĄb", L"Qzn.zĄb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    ScratchRegistry scratch{kRoot};
    // Seeded under the name as it will be looked up; the registry's names ignore case,
    // but keep the case they were created with.
    WriteTree(kRoot, c.key, ForeignKey());
    EXPECT_FALSE(Zarejestrowany(c.extension));
    Skojarz(c.extension, kTarget);
    EXPECT_TRUE(Zarejestrowany(c.extension));
    RegistryTree keys;
    for (const auto& [entry, data] : ReadTree(kRoot, L""))
      if (!entry.second && entry.first.find(L'\\') == std::wstring::npos) keys[entry] = data;
    EXPECT_EQ(keys, (RegistryTree{{KeyEntry(L""), {}},
                                  {KeyEntry(c.key), {}},
                                  {KeyEntry(c.backup), {}},
                                  {KeyEntry(L"VorlekFile"), {}}}));
    EXPECT_EQ(ReadTree(kRoot, std::wstring(c.backup)), ForeignKey());
  }
}

TEST(Skojarz, WritesTheInstallationFolderIntoTheIconAndTheCommands) {
  // A relative folder and one with blanks and non-ASCII letters check that the target text is
  // copied unchanged into the icon and both commands.
  for (const std::string target : {"C:\\Vorlekv2.5\\", ".\\", "D:\\Programy Żółte\\Vorlek\\"}) {
    SCOPED_TRACE(target);
    ScratchRegistry scratch{kRoot};
    Skojarz("CSS", target);
    EXPECT_EQ(Tree("VorlekFile"), ClassTree(target));
    // As the code page holds them, each with its one zero byte.
    const std::string command = "\"" + target + "Vorlek.exe\" \"%1\"";
    EXPECT_EQ(AnsiValue(kRoot, "VorlekFile\\DefaultIcon", ""),
              (RegData{REG_SZ, target + "Vorlek.exe,0" + '\0'}));
    EXPECT_EQ(AnsiValue(kRoot, "VorlekFile\\shell\\open\\command", ""),
              (RegData{REG_SZ, command + '\0'}));
    EXPECT_EQ(AnsiValue(kRoot, "VorlekFile\\shell\\Edytuj", ""),
              (RegData{REG_SZ, std::string("Otw\xf3rz w Vorlek...") + '\0'}));
  }
  ScratchRegistry scratch{kRoot};
  Skojarz("CSS", ".\\");
  // The explicit lengths pin a single terminating zero: 15 is 14 characters plus one zero, and 20
  // is 19 plus one.
  EXPECT_EQ(AnsiValue(kRoot, "VorlekFile\\DefaultIcon", "")->bytes,
            std::string(".\\Vorlek.exe,0\0", 15));
  EXPECT_EQ(AnsiValue(kRoot, "VorlekFile\\shell\\open\\command", "")->bytes,
            std::string("\".\\Vorlek.exe\" \"%1\"\0", 20));
}

TEST(Skojarz, ASecondInstallationRewritesTheClassAndKeepsTheFirstBackups) {
  ScratchRegistry scratch{kRoot};
  const RegistryTree js = WithDefault(ForeignKey(), AnsiText("JSFile"));
  WriteTree(kRoot, L".php", ForeignKey());
  WriteTree(kRoot, L".js", js);
  // The first round moves only the PHP and JS keys, since the other extensions have no key to
  // move. In the second round every extension is already the product's, so nothing moves and the
  // backups stay, while the class is written again with the new folder.
  for (const char* extension : installer::AssociatedExtensions)
    Skojarz(extension, "C:\\Vorlekv2.5\\");
  for (const char* extension : installer::AssociatedExtensions) Skojarz(extension, "D:\\Drugi\\");

  EXPECT_EQ(Tree("VorlekFile"), ClassTree("D:\\Drugi\\"));
  EXPECT_EQ(Tree("Qzn.php"), ForeignKey());
  EXPECT_EQ(Tree("Qzn.js"), js);
  for (const char* extension : installer::AssociatedExtensions) {
    SCOPED_TRACE(extension);
    EXPECT_EQ(Tree(product::ExtensionKey(extension)), BoundKey());
    const bool hadOne = std::string(extension) == "PHP" || std::string(extension) == "JS";
    EXPECT_EQ(Tree(product::BackupKey(extension)).empty(), !hadOne);
  }
}

TEST(Skojarz, AFailedMoveStopsWithTheSecondTextAndChangesNothing) {
  ScratchRegistry scratch{kRoot};
  // ".x...x" has the 255 characters a key's name may have at most; "Qzn.x...x" has more.
  const std::string extension(254, 'X');
  const std::wstring key = L"." + std::wstring(254, L'x');
  WriteTree(kRoot, key, ForeignKey());
  EXPECT_EQ(RaisedText([&] { Skojarz(extension, kTarget); }), product::kRegistrationErrorText);
  // The move comes before any write, so its failure leaves the extension key as seeded and no
  // class.
  EXPECT_EQ(ReadTree(kRoot, key), ForeignKey());
  EXPECT_EQ(Tree("VorlekFile"), RegistryTree{});
}

// A volatile key takes no lasting subkeys, so creating one below it fails: the writes stop
// there, and what was written before stays.
TEST(Skojarz, AFailedWriteStopsWithTheSecondTextAndKeepsWhatWasWritten) {
  // The extension key's default value is written before the class, so it is bound in each case. A
  // volatile VorlekFile refuses DefaultIcon, giving 0. A volatile shell lets the icon through but
  // refuses open\command, giving 1. A volatile Edytuj takes its own default value and refuses only
  // its command subkey, giving 3.
  const struct Case {
    const char* volatileKey;
    int written;  // of the class's four values, in the order they are written
  } cases[] = {
      {"VorlekFile", 0},
      {"VorlekFile\\shell", 1},
      {"VorlekFile\\shell\\Edytuj", 3},
  };
  const char* const classValues[] = {"VorlekFile\\DefaultIcon", "VorlekFile\\shell\\open\\command",
                                     "VorlekFile\\shell\\Edytuj",
                                     "VorlekFile\\shell\\Edytuj\\command"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volatileKey);
    ScratchRegistry scratch{kRoot};
    WriteTree(kRoot, L".php", ForeignKey());
    const std::string key = c.volatileKey;
    if (size_t parent = key.rfind('\\'); parent != std::string::npos)
      MakeKey(kRoot, key.substr(0, parent));  // lasting, or it would refuse the icon's key
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(kRoot, c.volatileKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);

    EXPECT_EQ(RaisedText([] { Skojarz("PHP", kTarget); }), product::kRegistrationErrorText);
    EXPECT_EQ(Tree("Qzn.php"), ForeignKey());
    EXPECT_EQ(Tree(".php"), BoundKey());
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(AnsiValue(kRoot, classValues[i], "").has_value(), i < c.written) << classValues[i];
  }
}

}  // namespace
