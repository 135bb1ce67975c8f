// Stands in for the editor's program in the payload: it only records how it was started, so
// that tests can check what the shortcuts and file associations start.
//
// Each start appends one line to %TEMP%\Vorlek-started.txt: the command line, a tab, the
// working folder, CR LF. Then the program ends.
#include <windows.h>

#include <utility>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char folder[MAX_PATH + 1];
  char temp[MAX_PATH + 32];
  DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  DWORD t = GetTempPathA(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH || t == 0 || t > MAX_PATH) return 1;
  lstrcatA(temp, "Vorlek-started.txt");

  HANDLE f = CreateFileA(temp, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  const char* command = GetCommandLineA();
  bool ok = true;
  for (auto [text, size] : {std::pair<const char*, DWORD>{command, lstrlenA(command)},
                            {"\t", 1}, {folder, n}, {"\r\n", 2}}) {
    DWORD written = 0;
    ok = ok && WriteFile(f, text, size, &written, nullptr) && written == size;
  }
  CloseHandle(f);
  return ok ? 0 : 1;
}
