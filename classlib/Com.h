// COM object creation and interface queries that raise instead of answering HRESULTs.
// COM must be initialised on the calling thread (TApplication::Initialize does it for
// programs that ask for it).
#pragma once

#include <objbase.h>
#include <windows.h>

#include "classlib/Scoped.h"
#include "rtl/SysUtils.h"

namespace classlib {

// A failed COM call; the message is the system's text for the code.
class EOleSysError : public rtl::Exception {
 public:
  explicit EOleSysError(HRESULT code);
  HRESULT ErrorCode() const { return code_; }

 private:
  HRESULT code_;
};

// An object that lacks an interface asked of it.
class EIntfCastError : public rtl::Exception {
 public:
  EIntfCastError() : Exception("Interface not supported") {}
};

// A new object of the class, in process or in a local server, as its IUnknown.
ComPtr<IUnknown> CreateComObject(const CLSID& clsid);

// The object's interface iid; raises EIntfCastError when it has none.
template <class I>
ComPtr<I> QueryInterfaceOf(IUnknown* object, const IID& iid) {
  ComPtr<I> result;
  if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(result.Put()))) ||
      !result)
    throw EIntfCastError();
  return result;
}

}  // namespace classlib
