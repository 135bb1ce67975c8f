#include "installer/Links.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include "classlib/Application.h"
#include "classlib/Com.h"
#include "classlib/Registry.h"
#include "classlib/Wide.h"
#include "rtl/Strings.h"

namespace installer {
namespace {

const char kExplorerKey[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
const char kShellFolders[] = "Shell Folders";

struct Folder {
  bool TLink::*flag;
  const char* valueName;
};

// The order in which the flags are served.
const Folder kFolders[] = {
    {&TLink::_Desktop, "Desktop"},   {&TLink::_SendTo, "SendTo"},
    {&TLink::_Programs, "Programs"}, {&TLink::_MenuStart, "Start Menu"},
    {&TLink::_StartUp, "Startup"},   {&TLink::_Favorites, "Favorites"},
};

template <class T>
void Take(T& property, const std::optional<T>& stored) {
  if (stored) property = *stored;
}

}  // namespace

void TLink::Load(const Stored& s) {
  Take(FileName, s.FileName);
  Take(LinkName, s.LinkName);
  Take(Arguments, s.Arguments);
  Take(_Desktop, s._Desktop);
  Take(_Programs, s._Programs);
  Take(_MenuStart, s._MenuStart);
  Take(_SendTo, s._SendTo);
  Take(_StartUp, s._StartUp);
  Take(_Favorites, s._Favorites);
}

void TLink::CreateLinks() {
  if (FileName.empty() || LinkName.empty()) {
    classlib::Application.MessageBox(
        "Należy wpisać nazwę programu do którego ma odnosić się skrót,\r"
        "lub nie wpisano nazwy skrótu.",
        "TLink - Błąd", MB_ICONERROR);
    return;
  }

  classlib::ComPtr<IUnknown> object = classlib::CreateComObject(CLSID_ShellLink);
  auto link = classlib::QueryInterfaceOf<IShellLinkA>(object.Get(), IID_IShellLinkA);
  auto file = classlib::QueryInterfaceOf<IPersistFile>(object.Get(), IID_IPersistFile);
  // Failures of the setters and of the saves are passed over: a link is made wherever it can be.
  link->SetArguments(Arguments.c_str());
  link->SetPath(FileName.c_str());
  link->SetWorkingDirectory(rtl::ExtractFilePath(FileName).c_str());

  classlib::TRegIniFile explorer(kExplorerKey);
  if (rtl::UpperCase(rtl::ExtractFileExt(LinkName)) != ".LNK") LinkName += ".lnk";
  for (const Folder& folder : kFolders) {
    if (!(this->*folder.flag)) continue;
    std::string name = explorer.ReadString(kShellFolders, folder.valueName, "") + "\\" + LinkName;
    // The save takes a UTF-16 name; our names are in the ANSI code page.
    file->Save(classlib::AnsiToWide(name).c_str(), FALSE);
  }
}

}  // namespace installer
