/*
 * Drives another process from outside: starts it, optionally with an amended environment, finds
 * its top-level windows by process id and caption, snapshots descendant controls, and acts through
 * posted messages or sends with a timeout. Checks of what is painted grab screen pixels into
 * top-down 32-bit buffers with the top byte cleared, draw the expected picture locally in the same
 * layout, and compare the buffers exactly. Screenshots reuse the grab and encode it as PNG through
 * WIC. Controls, Find and Screenshot start from window_, which stays null unless the constructor
 * waited for the window.
 */
#include "tests/installer/WizardDriver.h"

#include <wincodec.h>

#include <stdexcept>

namespace wizardtest {
namespace {

// Class names longer than 63 characters come back cut short.
std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// Top-level windows of one process.
std::vector<HWND> WindowsOf(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  // EnumWindows visits only top-level windows; each is kept when the thread that made it belongs
  // to pid.
  EnumWindows(
      [](HWND hwnd, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->pid) s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<Control> Descendants(HWND parent) {
  std::vector<Control> all;
  // EnumChildWindows reaches every descendant, not only direct children, so controls inside group
  // boxes are found too; each is snapshotted at call time.
  EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<Control>*>(lp)->push_back(
            {hwnd, ClassOf(hwnd), TextOf(hwnd), static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE))});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// 32-bit top-down pixels of a DC's area.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> data;
};

Pixels Grab(HDC source, int x, int y, int width, int height) {
  Pixels p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  HDC mem = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, width, height, source, x, y, SRCCOPY);
  // The bitmap is deselected first, because GetDIBits needs a bitmap that is not selected into a
  // DC.
  SelectObject(mem, old);
  BITMAPINFO bi{};
  // A negative height asks for top-down rows, so data[0] is the top-left pixel.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  GetDIBits(mem, bitmap, 0, height, p.data.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(mem);
  // The top byte carries no colour; clearing it makes two grabs compare by RGB alone.
  for (uint32_t& px : p.data) px &= 0xFFFFFF;
  return p;
}

void WritePng(const Pixels& p, const std::string& name) {
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  std::wstring wide(name.begin(), name.end());
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  // Each step runs only while every earlier one succeeded; the pixel format matches Grab's 32-bit
  // BGR layout, with a stride of width * 4 bytes.
  bool ok =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(frame->SetSize(p.width, p.height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
      SUCCEEDED(frame->WritePixels(p.height, p.width * 4, static_cast<UINT>(p.data.size() * 4),
                                   reinterpret_cast<BYTE*>(const_cast<uint32_t*>(p.data.data())))) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  // Whatever was created is released, also after a failure, before the error is thrown.
  for (IUnknown* u : std::initializer_list<IUnknown*>{frame, encoder, stream, factory})
    if (u) u->Release();
  if (!ok) throw std::runtime_error("cannot write " + name);
}

// This process's environment with the settings added (one of the same name replaced), as
// a block for CreateProcessA.
std::string EnvironmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> all;
  char* own = GetEnvironmentStringsA();
  // The block is NUL-ended strings closed by an empty one; each step skips the string just copied
  // plus its NUL.
  for (const char* p = own; *p; p += all.back().size() + 1) all.emplace_back(p);
  FreeEnvironmentStringsA(own);
  for (const std::string& setting : settings) {
    // The name keeps its '=', so "PATH=x" replaces only a variable named exactly PATH, in any
    // case, and leaves PATHEXT.
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(all, [&](const std::string& e) {
      return lstrcmpiA(e.substr(0, name.size()).c_str(), name.c_str()) == 0;
    });
    all.push_back(setting);
  }
  std::string block;
  for (const std::string& e : all) block += e + '\0';
  // Each entry ends in a NUL and the block in one more, as CreateProcessA expects of an ANSI
  // block.
  return block + '\0';
}

}  // namespace

std::string TextOf(HWND hwnd) {
  char text[4096] = {};
  DWORD_PTR got = 0;
  // WM_GETTEXT is marshalled across processes, so other programs' controls can be read; a hung
  // window is given up on after 5 seconds with got still 0, giving an empty string.
  SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, &got);
  return std::string(text, got);
}

Program::Program(const std::string& exe, const std::string& currentFolder, std::string window,
                 const StartOptions& options)
    : caption_(std::move(window)) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // The exe is quoted so a path with spaces stays one argument; CreateProcessA may write into the
  // command line, hence the writable buffer.
  std::string command = "\"" + exe + "\"";
  std::string environment = EnvironmentWith(options.environment);
  // With no settings the built block is not passed, so the child inherits this process's
  // environment.
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      options.environment.empty() ? nullptr : environment.data(),
                      currentFolder.c_str(), &si, &pi_))
    throw std::runtime_error("cannot start " + exe);
  if (!options.waitForWindow) return;
  // Polls up to 30 seconds for a visible window of the process with the exact caption, then waits
  // for input idle so the program takes input before any click is posted.
  WaitFor(30000, [&] { return (window_ = ShownWindow()) != nullptr; });
  if (!window_) throw std::runtime_error("the window \"" + caption_ + "\" did not show");
  WaitForInputIdle(pi_.hProcess, 5000);
}

Program::~Program() {
  if (Running()) End(1);
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
}

void Program::End(UINT code) {
  TerminateProcess(pi_.hProcess, code);
  // Waiting up to 10 seconds lets Running and ExitCode report the end right after End returns.
  WaitForSingleObject(pi_.hProcess, 10000);
}

bool Program::Running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

bool Program::WaitExit(DWORD ms) { return WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0; }

DWORD Program::ExitCode() const {
  // Stays STILL_ACTIVE if GetExitCodeProcess fails.
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

HWND Program::ShownWindow() const {
  for (HWND w : WindowsOf(pi_.dwProcessId))
    if (IsWindowVisible(w) && TextOf(w) == caption_) return w;
  return nullptr;
}

std::vector<Control> Program::Controls() const { return Descendants(window_); }

HWND Program::Find(const std::string& cls, const std::string& text) const {
  // Class compares without case, text exactly; the first match in enumeration order wins.
  for (const Control& c : Controls())
    if (lstrcmpiA(c.cls.c_str(), cls.c_str()) == 0 && c.text == text)
      return c.hwnd;
  return nullptr;
}

HWND Program::FolderEdit() const {
  for (const Control& c : Controls())
    if (lstrcmpiA(c.cls.c_str(), "Edit") == 0 && !(c.style & ES_MULTILINE)) return c.hwnd;
  return nullptr;
}

HWND Program::Memo() const {
  for (const Control& c : Controls())
    if (lstrcmpiA(c.cls.c_str(), "Edit") == 0 && (c.style & ES_MULTILINE)) return c.hwnd;
  return nullptr;
}

HWND Program::GroupBox(const std::string& caption) const {
  for (const Control& c : Controls())
    if (c.text == caption && lstrcmpiA(c.cls.c_str(), "Button") != 0) return c.hwnd;
  return nullptr;
}

void Program::Key(HWND target, WORD vk) const {
  // Posted, not sent, so the test never blocks on the program; the lParams give a repeat count of
  // 1 and, for the release, the previous-state and transition bits a real key-up carries.
  PostMessageA(target, WM_KEYDOWN, vk, 1);
  PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
}

void Program::SetText(HWND edit, const std::string& text) const {
  DWORD_PTR r = 0;
  // A hung program is given up on after 5 seconds; the result is not looked at.
  SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &r);
}

HWND Program::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // The focus as the program's primary thread sees it; nullptr when that thread's state cannot be
  // read.
  return GetGUIThreadInfo(pi_.dwThreadId, &info) ? info.hwndFocus : nullptr;
}

HWND Program::WaitBox(const std::string& title, DWORD ms) const {
  HWND box = nullptr;
  WaitFor(ms, [&] {
    std::vector<HWND> shown = Boxes(title);
    // Of the matching boxes the last in enumeration order is taken on each poll, until one shows
    // or ms passes.
    box = shown.empty() ? nullptr : shown.back();
    return box != nullptr;
  });
  return box;
}

std::vector<HWND> Program::Boxes(const std::string& title) const {
  std::vector<HWND> boxes;
  for (HWND w : WindowsOf(pi_.dwProcessId))
    if (IsWindowVisible(w) && ClassOf(w) == "#32770" && TextOf(w) == title) boxes.push_back(w);
  return boxes;
}

std::string Program::BoxText(HWND box) {
  for (const Control& c : Descendants(box))
    if (lstrcmpiA(c.cls.c_str(), "Static") == 0 && !c.text.empty()) return c.text;
  return "";
}

bool Program::BoxShowsIcon(HWND box, LPCSTR icon) {
  HWND shown = nullptr;
  for (const Control& c : Descendants(box))
    if (lstrcmpiA(c.cls.c_str(), "Static") == 0 && (c.style & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(c.hwnd))
      shown = c.hwnd;
  if (!shown) return false;
  // The icon's handle is the other process's own: compare what the screen shows with the
  // icon drawn here over the same background.
  RECT r;
  GetClientRect(shown, &r);
  const int size = GetSystemMetrics(SM_CXICON);
  // A control smaller than the system icon size cannot show the icon at full size, so it counts as
  // no match.
  if (r.right < size || r.bottom < size) return false;
  POINT origin{0, 0};
  ClientToScreen(shown, &origin);
  HDC screen = GetDC(nullptr);
  Pixels onScreen = Grab(screen, origin.x, origin.y, size, size);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bitmap);
  const uint32_t corner = onScreen.data[0];  // 0xRRGGBB
  // Drawing over the corner pixel's colour lets the icon's transparent parts show the same
  // background as on screen; RGB wants red first, hence the shifts.
  HBRUSH back = CreateSolidBrush(RGB(corner >> 16, (corner >> 8) & 0xFF, corner & 0xFF));
  RECT all{0, 0, size, size};
  FillRect(mem, &all, back);
  DeleteObject(back);
  DrawIconEx(mem, 0, 0, LoadIconA(nullptr, icon), size, size, 0, nullptr, DI_NORMAL);
  Pixels drawn = Grab(mem, 0, 0, size, size);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  // Every pixel must match for the box to count as showing that icon.
  return onScreen.data == drawn.data;
}

bool Program::LabelShows(HWND parent, RECT area, const std::string& text,
                         const LabelLook& look) const {
  LOGFONTA lf{};
  // A negative height asks for a character height of fontHeight rather than a cell height.
  lf.lfHeight = -look.fontHeight;
  lf.lfWeight = look.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynA(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(mem, font);
  const UINT flags = DT_LEFT | DT_TOP | DT_SINGLELINE;
  // A zero-width area is measured with DT_CALCRECT, whose result sets the area's right and bottom
  // edges.
  if (area.right == area.left) {
    RECT size{0, 0, 0, 0};
    DrawTextA(mem, text.c_str(), -1, &size, flags | DT_CALCRECT);
    area.right = area.left + size.right;
    area.bottom = area.top + size.bottom;
  }
  const int width = area.right - area.left, height = area.bottom - area.top;
  // Another process's window DC reads nothing here: the screen's does.
  POINT origin{area.left, area.top};
  ClientToScreen(parent, &origin);
  HDC screen = GetDC(nullptr);
  Pixels shown = Grab(screen, origin.x, origin.y, width, height);
  ReleaseDC(nullptr, screen);

  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  // A DIB section gives direct access to the drawn pixels, in the same top-down 32-bit layout as
  // Grab.
  HBITMAP bitmap = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  RECT r{0, 0, width, height};
  FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, look.color == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : look.color);
  DrawTextA(mem, text.c_str(), -1, &r, flags);
  // GDI may batch drawing, so it is flushed before the bits are read.
  GdiFlush();
  Pixels drawn{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (size_t i = 0; i < drawn.data.size(); ++i)
    drawn.data[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
  SelectObject(mem, oldFont);
  DeleteObject(font);
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
  return shown.data == drawn.data;
}

void Program::Screenshot(const std::string& png) const { ScreenshotOf({window_}, png); }

void ScreenshotOf(const std::vector<HWND>& windows, const std::string& png) {
  RECT r{};
  for (HWND w : windows) {
    RECT one;
    GetWindowRect(w, &one);
    // UnionRect from an empty rectangle yields the windows' bounding box.
    UnionRect(&r, &r, &one);
  }
  // What lies off the screen has no pixels to take.
  const RECT screenArea{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // A window wholly off the primary screen leaves an empty area.
  IntersectRect(&r, &r, &screenArea);
  HDC screen = GetDC(nullptr);
  Pixels p = Grab(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
  ReleaseDC(nullptr, screen);
  WritePng(p, png);
}

}  // namespace wizardtest
