// Test helper: a host for the preview, as the system's display settings
// would be: a top-level window with a client area of the given size.
//   preview_host.exe WIDTH HEIGHT
// Prints "HWND X Y" (its handle in decimal and the screen position of its
// client area), then on each line of standard input:
//   destroy   destroys the window (and with it the preview inside)
//   children  prints the number of child windows it has
//   quit      (or the end of input) ends the program
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kDestroy = WM_APP + 1;
constexpr UINT kChildren = WM_APP + 2;
constexpr UINT kQuit = WM_APP + 3;

HWND g_host = nullptr;
DWORD g_mainThread = 0;

// The host draws nothing of its own: its client area is the preview's.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(window, &r);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(reinterpret_cast<HDC>(wParam), &r, grey);
    DeleteObject(grey);
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

DWORD WINAPI ReadCommands(void*) {
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (!std::strncmp(line, "destroy", 7)) PostThreadMessageA(g_mainThread, kDestroy, 0, 0);
    if (!std::strncmp(line, "children", 8)) PostThreadMessageA(g_mainThread, kChildren, 0, 0);
    if (!std::strncmp(line, "quit", 4)) break;
  }
  PostThreadMessageA(g_mainThread, kQuit, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: preview_host WIDTH HEIGHT\n");
    return 2;
  }
  g_mainThread = GetCurrentThreadId();
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TovikPreviewHost";
  RegisterClassA(&wc);
  RECT r = {0, 0, std::atoi(argv[1]), std::atoi(argv[2])};
  AdjustWindowRect(&r, WS_POPUP | WS_BORDER, FALSE);
  g_host = CreateWindowExA(0, wc.lpszClassName, "Preview host", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN | WS_VISIBLE, 100, 100,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  POINT origin = {0, 0};
  ClientToScreen(g_host, &origin);
  std::printf("%ld %ld %ld\n", static_cast<long>(reinterpret_cast<INT_PTR>(g_host)), origin.x, origin.y);
  std::fflush(stdout);
  CloseHandle(CreateThread(nullptr, 0, ReadCommands, nullptr, 0, nullptr));

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kDestroy) {
      DestroyWindow(g_host);
      std::printf("destroyed\n");
      std::fflush(stdout);
    } else if (msg.hwnd == nullptr && msg.message == kChildren) {
      int count = 0;
      if (IsWindow(g_host)) EnumChildWindows(g_host, CountChild, reinterpret_cast<LPARAM>(&count));
      std::printf("%d\n", count);
      std::fflush(stdout);
    } else if (msg.hwnd == nullptr && msg.message == kQuit) {
      break;
    } else {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return 0;
}
