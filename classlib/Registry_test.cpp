/*
 * Tests TRegistry and TRegIniFile against keys seeded under HKEY_CURRENT_USER and
 * HKEY_CLASSES_ROOT while the fixture redirects both roots. Each test seeds keys and values with
 * the testing helpers, which do not go through TRegistry. It then acts through a TRegistry or
 * TRegIniFile object and checks the outcome with the same helpers. Single values are compared as
 * raw type and bytes read through the ANSI interface, and whole subtrees through ReadTree
 * snapshots taken before and after. A failure is checked either by the exact text of the raised
 * ERegistryException or by a snapshot that must come back unchanged.
 */
#include "classlib/Registry.h"

#include "classlib/testing/RegistryTree.h"
#include "classlib/testing/ScratchRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using classlib::ERegistryException;
using classlib::TRegIniFile;
using classlib::TRegistry;
using classlib::testing::AnsiValue;
using classlib::testing::KeyEntry;
using classlib::testing::KeyExists;
using classlib::testing::MakeKey;
using classlib::testing::PutValue;
using classlib::testing::ReadTree;
using classlib::testing::RegData;
using classlib::testing::RegistryTree;
using classlib::testing::ScratchRegistry;
using classlib::testing::ValueEntry;
using classlib::testing::WideText;
using classlib::testing::WriteTree;

namespace {

// Points HKEY_CURRENT_USER and HKEY_CLASSES_ROOT of this process at scratch keys.
class RegistryTest : public ::testing::Test {
 protected:
  // As a member it is constructed before each test body runs, so the redirection is in place
  // before any helper or TRegistry call.
  ScratchRegistry scratch_{HKEY_CURRENT_USER, HKEY_CLASSES_ROOT};
};

// A value as the ANSI interface reads it; type ~0 when it is missing.
std::pair<DWORD, std::string> Raw(HKEY root, const std::string& path, const std::string& name) {
  // A missing value gets type ~0u, which no expected pair in these tests uses, so a missing value
  // never compares equal to an expected one.
  std::optional<RegData> v = AnsiValue(root, path, name);
  return v ? std::pair{v->type, v->bytes} : std::pair<DWORD, std::string>{~0u, ""};
}

// The four bytes of v in memory order, as REG_DWORD data reads back on this little-endian
// platform: Dword(999) gives E7 03 00 00.
std::string Dword(DWORD v) { return std::string(reinterpret_cast<char*>(&v), 4); }

// Gives the message of the ERegistryException that action raises, or a marker when it returns
// normally, so EXPECT_EQ shows which one happened. An exception of any other type passes through
// and fails the test.
template <class F>
std::string RaisedText(F action) {
  try {
    action();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST_F(RegistryTest, FailedOpenLeavesNoCurrentKeyAndWritesRaise) {
  // The seeded data carries its own terminating zero, so it is four bytes.
  PutValue(HKEY_CURRENT_USER, "Present", "v", REG_SZ, std::string("old\0", 4));
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(reg.Access, static_cast<REGSAM>(KEY_ALL_ACCESS));
  ASSERT_TRUE(reg.OpenKey("Present", false));
  // Present was current before this call, so this checks that a failed open also drops the key
  // that was open.
  EXPECT_FALSE(reg.OpenKey("Missing", false));  // the key open before is gone too
  EXPECT_EQ(reg.CurrentKey(), nullptr);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Missing"));
  // With no current key, ReadString answers empty even though v exists in Present.
  EXPECT_EQ(reg.ReadString("v"), "");
  EXPECT_EQ(RaisedText([&] { reg.WriteString("Konf_Czcionka", "Fixedsys"); }),
            "Failed to set data for 'Konf_Czcionka'");
  EXPECT_EQ(RaisedText([&] { reg.WriteBool("Konf_Bar", true); }),
            "Failed to set data for 'Konf_Bar'");
  // The failed writes did not land in the key that was current before the failed open.
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, "Present", "v").second, std::string("old\0", 4));
}

TEST_F(RegistryTest, WritesStoreTheTypesAndBytesTheSettingsNeed) {
  TRegistry reg;
  // The trailing "\" adds no level; missing parents are created.
  ASSERT_TRUE(reg.OpenKey("Software\\Druvok\\Vorlek2.5\\", true));
  // Each string is stored with one terminating zero, so the stored size is the text length plus
  // one: 16 characters give 17 bytes.
  reg.WriteString("Konf_Slownik", "DATA\\DATA-PL.DAT");
  // An empty string still stores one zero byte, not empty data.
  reg.WriteString("Muzyka", "");
  // The non-ASCII byte is written as it stands, so 6 bytes of text plus the zero give 7.
  reg.WriteString("Polish", "Otw\xf3rz");
  reg.WriteBool("Konf_AutoHint", true);
  reg.WriteBool("Konf_Podglad", false);
  reg.WriteInteger("Konf_Width", 999);
  // -2 is stored as its two's-complement bit pattern and reads back as 0xFFFFFFFE.
  reg.WriteInteger("Minus", -2);
  reg.CloseKey();
  const std::string key = "Software\\Druvok\\Vorlek2.5";
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, key, "Konf_Slownik"),
            std::make_pair(DWORD{REG_SZ}, std::string("DATA\\DATA-PL.DAT\0", 17)));
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, key, "Muzyka"),
            std::make_pair(DWORD{REG_SZ}, std::string(1, '\0')));
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, key, "Polish").second, std::string("Otw\xf3rz\0", 7));
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, key, "Konf_AutoHint"),
            std::make_pair(DWORD{REG_DWORD}, Dword(1)));
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, key, "Konf_Podglad"),
            std::make_pair(DWORD{REG_DWORD}, Dword(0)));
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, key, "Konf_Width"),
            std::make_pair(DWORD{REG_DWORD}, Dword(999)));
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, key, "Minus").second, Dword(0xFFFFFFFE));
  // KeyExists resolves its name against the root rather than the current key, so it works after
  // CloseKey.
  EXPECT_TRUE(reg.KeyExists("\\Software\\Druvok"));  // a leading "\" starts at the root
}

TEST_F(RegistryTest, ReadStringAnswersByTypeAndData) {
  // cut shows that reading stops at the first zero even when data follows. emptybin shows that
  // empty data answers empty before the type is checked, while bin with two bytes raises.
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
    const char* text;  // nullptr: raises
  } cases[] = {
      {"sz", REG_SZ, std::string("VorlekFile\0", 11), "VorlekFile"},
      {"cut", REG_SZ, std::string("VorlekFile\0more\0", 16), "VorlekFile"},
      {"expand", REG_EXPAND_SZ, std::string("%WINDIR%\\x\0", 11), "%WINDIR%\\x"},
      {"empty", REG_SZ, "", ""},
      {"emptybin", REG_BINARY, "", ""},
      {"dword", REG_DWORD, Dword(7), nullptr},
      {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), nullptr},
      {"bin", REG_BINARY, "ab", nullptr},
  };
  for (const Case& c : cases) PutValue(HKEY_CLASSES_ROOT, ".php", c.name, c.type, c.bytes);
  TRegistry reg;
  // Key names resolve against the root, so the root is set before OpenKey.
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey(".php", false));
  for (const Case& c : cases) {
    if (c.text)
      EXPECT_EQ(reg.ReadString(c.name), c.text) << c.name;
    else
      EXPECT_THROW(reg.ReadString(c.name), ERegistryException) << c.name;
  }
  // A missing value answers empty instead of raising.
  EXPECT_EQ(reg.ReadString("absent"), "");
  EXPECT_EQ(reg.ReadString(""), "");  // no default value
  reg.SetRootKey(HKEY_CURRENT_USER);  // closes the key
  EXPECT_EQ(reg.CurrentKey(), nullptr);
}

TEST_F(RegistryTest, DeleteKeyTakesTheWholeTreeAndNeverTheRoot) {
  PutValue(HKEY_CURRENT_USER, "Software\\Druvok\\Vorlek2.5\\a\\b\\c", "v", REG_SZ, "x");
  PutValue(HKEY_CURRENT_USER, "Software\\Druvok\\Vorlek2.5\\d", "v", REG_SZ, "x");
  PutValue(HKEY_CURRENT_USER, "Software\\Druvok\\Vorlek2.5", "Konf_Bar", REG_DWORD, Dword(1));
  PutValue(HKEY_CURRENT_USER, "Other", "v", REG_SZ, "x");
  // A name the code page lacks, which only the wide interface can name again.
  WriteTree(HKEY_CURRENT_USER, L"Software\\Druvok\\Vorlek2.5\\d\\Ωμέγα",
            {{ValueEntry(L"", L"v"), WideText(REG_SZ, L"x")}});
  TRegistry reg;
  // A snapshot of the whole redirected root, to show that names reaching the root remove nothing.
  const RegistryTree all = ReadTree(HKEY_CURRENT_USER, "");
  // An empty name, or one made only of separators, would resolve to the root itself; each answers
  // false.
  for (const char* root : {"", "\\", "\\\\", "\\\\\\"}) EXPECT_FALSE(reg.DeleteKey(root)) << root;
  EXPECT_EQ(ReadTree(HKEY_CURRENT_USER, ""), all);
  EXPECT_FALSE(reg.DeleteKey("Missing"));
  // The tree reaches three levels below and holds a subkey only the wide interface can name.
  // Success therefore shows that every level below is deleted before the key itself.
  EXPECT_TRUE(reg.DeleteKey("Software\\Druvok\\Vorlek2.5"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Druvok\\Vorlek2.5"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Druvok"));  // the keys above stay
}

// The system reads a name only up to a zero byte: such a name would reach another key, the
// root itself when the zero comes first (a list of zeros left by a power loss).
TEST_F(RegistryTest, ANameHoldingAZeroByteNamesNoKey) {
  PutValue(HKEY_CURRENT_USER, "Software\\Druvok\\Vorlek2.5\\Programy", "v", REG_SZ, "x");
  PutValue(HKEY_CURRENT_USER, "Software\\Druvok\\Vorlek2.5", "Konf_Bar", REG_DWORD, Dword(1));
  PutValue(HKEY_CURRENT_USER, "Other", "v", REG_SZ, "x");
  const RegistryTree all = ReadTree(HKEY_CURRENT_USER, "");
  // The first three names reach the root. Each of the others holds a real key name before its zero
  // byte: Software, the settings key, or Other.
  const std::string names[] = {
      std::string(1, '\0'),
      std::string(4096, '\0'),
      std::string("\\\0", 2),
      std::string("Software\0", 9),
      std::string("Software\\Druvok\\Vorlek2.5\0\\", 27),
      std::string("Other\0Nowy", 10),
  };
  for (const std::string& name : names) {
    // The substring keeps the trace short for the 4096-zero name.
    SCOPED_TRACE(testing::PrintToString(name.substr(0, 30)));
    TRegistry reg;
    // A current key is made first, so the checks below show that a rejected name drops it.
    ASSERT_TRUE(reg.OpenKey("Other", false));
    EXPECT_FALSE(reg.OpenKey(name, false));
    EXPECT_EQ(reg.CurrentKey(), nullptr) << "the key open before is gone too";
    EXPECT_FALSE(reg.OpenKey(name, true));
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    EXPECT_FALSE(reg.KeyExists(name));
    EXPECT_FALSE(reg.DeleteKey(name));
    // The name is used once as source and once as target; with deleteSource true, a move that went
    // through would change the tree.
    reg.MoveKey(name, "Moved", true);
    reg.MoveKey("Other", name, true);
    EXPECT_EQ(ReadTree(HKEY_CURRENT_USER, ""), all) << "nothing created, deleted or moved";
  }
}

TEST_F(RegistryTest, MoveKeyAndMoveBackKeepEveryValueByteForByte) {
  struct V {
    const char* key;
    const char* name;
    DWORD type;
    std::string bytes;
  } values[] = {
      {"", "", REG_SZ, std::string("txtfile\0", 8)},
      {"", "Content Type", REG_SZ, std::string("text/plain\0", 11)},
      {"", "PerceivedType", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15)},
      {"", "Count", REG_DWORD, Dword(0x01020304)},
      {"", "Blob", REG_BINARY, std::string("\x00\xff\x10", 3)},
      {"", "List", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"", "NullFile", REG_NONE, ""},
      {"", "EmptyText", REG_SZ, ""},
      {"", "Polish", REG_SZ, std::string("Otw\xf3rz w\0", 9)},
      {"ShellNew", "NullFile", REG_NONE, ""},
      {"ShellNew\\deep", "", REG_SZ, std::string("2\0", 2)},
      {"ShellNew\\deep\\deeper", "x", REG_BINARY, "\x01"},
      {"OpenWithList\\notepad.exe", "", REG_SZ, std::string("\0", 1)},
  };
  for (const V& v : values) {
    // An empty key field puts the value on .txt itself; otherwise the two parts are joined with
    // one separator.
    std::string key = std::string(".txt") + (*v.key ? "\\" : "") + v.key;
    PutValue(HKEY_CLASSES_ROOT, key, v.name, v.type, v.bytes);
  }
  // A key with no values and no subkeys, which the copy must still create.
  MakeKey(HKEY_CLASSES_ROOT, ".txt\\EmptyKey");
  // Names and texts beyond code page 1250, which the ANSI interface would turn into "?".
  WriteTree(HKEY_CLASSES_ROOT, L".txt",
            {{ValueEntry(L"", L"Ελληνικά"), WideText(REG_SZ, L"漢字と ελληνικά")},
             {ValueEntry(L"", L"Wiele"), WideText(REG_MULTI_SZ, std::wstring(L"α\0日本\0", 6))},
             {KeyEntry(L"ShellNew\\Λέξη"), {}},
             {ValueEntry(L"ShellNew\\Λέξη", L""), WideText(REG_EXPAND_SZ, L"%TEMP%\\文書")},
             {ValueEntry(L"ShellNew\\Λέξη", L"odd"), {REG_SZ, "\x01\x02\x03"}},
             // Longer than the first buffers that read them.
             {ValueEntry(L"", std::wstring(1000, L'n')), WideText(REG_SZ, L"long name")},
             {ValueEntry(L"", L"Big"), {REG_BINARY, std::string(70000, '\x5a')}}});
  const RegistryTree before = ReadTree(HKEY_CLASSES_ROOT, ".txt");
  // The count pins the seeding: 13 values from the table plus 6 from WriteTree. The eight keys are
  // .txt, ShellNew with two levels below it, OpenWithList with notepad.exe, EmptyKey, and the
  // subkey WriteTree adds under ShellNew.
  ASSERT_EQ(before.size(), 8u + 19u);  // eight keys, nineteen values

  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  // Moving out and back shows that names and data round-trip, the 1000-character name and the
  // 70000-byte value included.
  reg.MoveKey(".txt", "Qzn.txt", true);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".txt"));
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, "Qzn.txt"), before);

  reg.MoveKey("Qzn.txt", ".txt", true);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Qzn.txt"));
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, ".txt"), before);

  // Only when the source exists and the target does not.
  PutValue(HKEY_CLASSES_ROOT, "Qzn.txt", "", REG_SZ, std::string("keep\0", 5));
  const RegistryTree backup = ReadTree(HKEY_CLASSES_ROOT, "Qzn.txt");
  // The target exists, so neither side changes.
  reg.MoveKey(".txt", "Qzn.txt", true);
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, ".txt"), before);
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, "Qzn.txt"), backup);
  // The source is missing, so the target is not created.
  reg.MoveKey(".none", "Qzn.none", true);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Qzn.none"));

  // Without deleting, the source stays as it was.
  reg.MoveKey(".txt", "Copy.txt", false);
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, ".txt"), before);
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, "Copy.txt"), before);
}

TEST_F(RegistryTest, MoveKeyRaisesWhenTheTargetCannotBeCreated) {
  PutValue(HKEY_CLASSES_ROOT, ".php", "", REG_SZ, std::string("x\0", 2));
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  std::string tooLong(300, 'q');  // beyond the longest key name the registry takes
  // The target cannot be created, so the call raises before the source would be deleted.
  EXPECT_THROW(reg.MoveKey(".php", tooLong, true), ERegistryException);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ".php"));
}

TEST_F(RegistryTest, IniFileReadsSectionsOfItsKey) {
  const std::string explorer = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
  {
    TRegIniFile ini(explorer);  // created when missing
    EXPECT_NE(ini.CurrentKey(), nullptr);
  }
  // The first object is gone at the closing brace, and the key it created stays.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, explorer));
  const std::string folders = explorer + "\\Shell Folders";
  PutValue(HKEY_CURRENT_USER, folders, "Desktop", REG_SZ, std::string("C:\\users\\me\\Pulpit\0", 20));
  PutValue(HKEY_CURRENT_USER, folders, "SendTo", REG_EXPAND_SZ, std::string("%APPDATA%\\SendTo\0", 17));
  PutValue(HKEY_CURRENT_USER, folders, "Empty", REG_SZ, "");
  PutValue(HKEY_CURRENT_USER, folders, "Number", REG_DWORD, Dword(1));

  TRegIniFile ini(explorer);
  EXPECT_EQ(ini.ReadString("Shell Folders", "Desktop", "d"), "C:\\users\\me\\Pulpit");
  EXPECT_EQ(ini.ReadString("Shell Folders", "SendTo", "d"), "%APPDATA%\\SendTo");
  EXPECT_EQ(ini.ReadString("Shell Folders", "Empty", "d"), "");
  // A missing value and a missing section both give the default.
  EXPECT_EQ(ini.ReadString("Shell Folders", "Missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("No Section", "Desktop", "d"), "d");
  // A value of another type raises as ReadString does, rather than falling back to def.
  EXPECT_EQ(RaisedText([&] { ini.ReadString("Shell Folders", "Number", "d"); }),
            "Invalid data type for 'Number'");

  // A key that cannot be opened: the section is looked up under the root.
  PutValue(HKEY_CURRENT_USER, "Shell Folders", "Desktop", REG_SZ, std::string("root\0", 5));
  // The 300-character part is beyond the longest key name, so the key cannot be created and
  // nothing is current.
  TRegIniFile broken("Software\\" + std::string(300, 'q'));
  EXPECT_EQ(broken.CurrentKey(), nullptr);
  // With no current key, the section is looked up under HKEY_CURRENT_USER, where the root-level
  // Shell Folders key was seeded above.
  EXPECT_EQ(broken.ReadString("Shell Folders", "Desktop", "d"), "root");
  EXPECT_EQ(broken.ReadString("Shell Folders", "Startup", "d"), "d");
}
