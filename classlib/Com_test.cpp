/*
 * Makes a shell link in the apartment the application opened. It asks the link for two interfaces
 * it has and one it lacks, then checks that an unregistered class id raises EOleSysError carrying
 * the system's code and a non-empty text.
 */
#include "classlib/Com.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "classlib/Application.h"

using classlib::ComPtr;
using classlib::CreateComObject;
using classlib::EIntfCastError;
using classlib::EOleSysError;
using classlib::QueryInterfaceOf;

TEST(Com, ShellLinkIsMadeAndQueriedOnTheApplicationsApartment) {
  classlib::Application.Initialize(classlib::TApplication::Com::kSingleThreaded);
  // The application took the apartment: asking again for another model is refused.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);

  ComPtr<IUnknown> link = CreateComObject(CLSID_ShellLink);
  ASSERT_TRUE(link);
  ComPtr<IShellLinkA> shell = QueryInterfaceOf<IShellLinkA>(link.Get(), IID_IShellLinkA);
  ComPtr<IPersistFile> file = QueryInterfaceOf<IPersistFile>(link.Get(), IID_IPersistFile);
  EXPECT_TRUE(shell && file);
  // A shell link has no IDispatch, so the query raises EIntfCastError instead of answering null.
  EXPECT_THROW(QueryInterfaceOf<IDispatch>(link.Get(), IID_IDispatch), EIntfCastError);

  const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  try {
    CreateComObject(unknown);
    FAIL() << "an unregistered class was made";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
    EXPECT_STRNE(e.what(), "");
  }
}
