/*
 * Puts real windows and file probes behind the interfaces that PackForChosenFile decides through.
 * A conversion runs on a worker thread with a Job on the caller's stack; the calling thread waits
 * quietly at first, then handles messages under a progress window until the worker ends. The
 * window sets the Job's cancel flag and reads the picture counts on a timer, while the result is
 * read only once the worker is done. Strings are UTF-8 at the interfaces and become UTF-16 just
 * before the wide calls.
 */
#include "settings/material_prompts_win.h"

#include <commctrl.h>
#include <shlobj.h>

#include <exception>
#include <new>
#include <string>

#include "framework/app_win.h"
#include "framework/dialog_win.h"
#include "pack/code_page.h"
#include "platform/ansi_text_win.h"
#include "res/resource.h"

namespace {

// Text that Utf8ToUtf16 gives nothing for goes through AnsiToWide instead, so a message still has
// something to show. Copying unit by unit works because wchar_t has 16 bits on Windows, which
// keeps surrogate pairs intact.
std::wstring Wide(const std::string& utf8) {
  std::optional<std::u16string> wide = Utf8ToUtf16(utf8);
  return wide ? std::wstring(wide->begin(), wide->end()) : AnsiToWide(utf8);
}

std::string Utf8(const std::wstring& wide) { return Utf16ToUtf8(std::u16string(wide.begin(), wide.end())); }

// The conversion as the worker thread runs it; nothing thrown leaves it.
struct Job {
  explicit Job(const std::function<MaterialResult(const std::atomic<bool>&)>& work) : work(work) {}
  // Held by reference, so the caller's function has to outlive the worker; RunWithProgress waits
  // for the thread before it returns.
  const std::function<MaterialResult(const std::atomic<bool>&)>& work;
  std::atomic<bool> cancel{false};
  // Written by RunJob without a lock: with a worker running, no other thread may read it before
  // that worker has ended.
  MaterialResult result;
};

// The exit code carries nothing; success and failure both travel in job.result. RunWithProgress
// also calls this directly when it gets no thread.
DWORD WINAPI RunJob(void* parameter) {
  Job& job = *static_cast<Job*>(parameter);
  try {
    job.result = job.work(job.cancel);
  } catch (const std::bad_alloc&) {
    job.result = {};
    job.result.outcome = MaterialResult::Outcome::failed;
    job.result.failure = "there was not enough memory to make the pack";
  } catch (const std::exception& e) {
    job.result = {};
    job.result.outcome = MaterialResult::Outcome::failed;
    job.result.failure = std::string("the conversion stopped: ") + e.what();
  }
  return 0;
}

// --- The progress window: what is being made, and Cancel ---

constexpr wchar_t kProgressClass[] = L"TovikProgress";
constexpr int kTextId = 100;
constexpr int kBarId = 101;
constexpr int kCountId = 102;
constexpr UINT_PTR kProgressTimer = 1;

// What the window's procedure needs: the flag Cancel sets, the counts it shows.
struct ProgressState {
  std::atomic<bool>* cancel;
  const ConversionProgress* progress;
  // The counts last put on screen. Both start at 0, which matches the empty bar and blank line the
  // window is created with.
  std::size_t shownDone = 0, shownAll = 0;
};

// The bar and the line under it: the pictures converted of all, once known.
void ShowProgress(HWND window, ProgressState& state) {
  if (!state.progress) return;
  // The total and the done count are read one after the other while the conversion may be moving
  // them, so done is held to the total just read: 12 done of 10 shows as 10 of 10.
  const std::size_t all = state.progress->pictures, done = std::min<std::size_t>(state.progress->picturesDone, all);
  // The timer calls this ten times a second; unchanged counts leave the controls untouched.
  if (all == state.shownAll && done == state.shownDone) return;
  state.shownAll = all;
  state.shownDone = done;
  HWND bar = GetDlgItem(window, kBarId);
  // A total of 0 gets the range 0 to 1, so with position 0 the bar is empty instead of having a
  // range of no length.
  SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(all ? all : 1));
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(done), 0);
  const std::wstring count = all ? std::to_wstring(done) + L" of " + std::to_wstring(all) +
                                       (all == 1 ? L" picture" : L" pictures")
                                 : std::wstring();
  SetDlgItemTextW(window, kCountId, count.c_str());
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for the messages sent while the window is still being created, before the constructor
  // stores the pointer; those fall through to DefWindowProcW.
  auto* state = reinterpret_cast<ProgressState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_TIMER && wParam == kProgressTimer && state) {
    ShowProgress(window, *state);
    return 0;
  }
  std::atomic<bool>* cancel = state ? state->cancel : nullptr;
  const bool cancelClicked = message == WM_COMMAND && LOWORD(wParam) == IDCANCEL;
  // Cancelling only asks. The window stays up until the worker notices the flag and ends, and
  // returning 0 keeps DefWindowProcW from destroying it on WM_CLOSE.
  if ((cancelClicked || message == WM_CLOSE) && cancel) {
    *cancel = true;
    EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
    SetDlgItemTextW(window, kTextId, L"Cancelling...");
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The constructor builds and shows the window and disables the owner; the destructor undoes both.
// It has no message loop of its own, so the thread that made it must keep dispatching messages for
// the timer and Cancel to work.
class ProgressWindow {
 public:
  ProgressWindow(HWND owner, const std::wstring& what, std::atomic<bool>& cancel, const ConversionProgress* progress)
      : m_hWndOwner(owner), m_state{&cancel, progress} {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ProgressProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));  // the app-starting arrow
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kProgressClass;
    RegisterClassW(&windowClass);  // fails harmlessly when already registered

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    m_hFont = CreateFontIndirectW(&metrics.lfMessageFont);
    // A negative lfHeight is the character height in pixels, and the whole layout scales with it.
    // With -12 the unit is 12, the client width 360, the bar starts at 60 and is 18 high, the
    // button starts at 90, and the client height is 90 + 24 + 12 = 126.
    const int unit = metrics.lfMessageFont.lfHeight < 0 ? -metrics.lfMessageFont.lfHeight : 12;
    const int width = unit * 30, margin = unit;
    const int buttonWidth = unit * 6, buttonHeight = unit * 2;
    // The text, the bar and the count beside Cancel.
    const int barTop = margin * 2 + unit * 3, barHeight = unit + unit / 2;
    const int buttonTop = barTop + barHeight + margin;
    RECT frame{0, 0, width, buttonTop + buttonHeight + margin};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The sizes so far are for the client area; this grows the rectangle by the caption and
    // borders.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT area{};
    if (owner) GetWindowRect(owner, &area);
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    CWinApp* app = AfxGetApp();
    std::wstring caption = app ? AnsiToWide(app->m_strAppName) : L"Tovik";
    m_hWnd = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, caption.c_str(), style,
                             area.left + (area.right - area.left - frameWidth) / 2,
                             area.top + (area.bottom - area.top - frameHeight) / 2, frameWidth, frameHeight, owner,
                             nullptr, instance, nullptr);
    // Without a window the owner stays enabled and Takes refuses every message, while the
    // conversion carries on.
    if (!m_hWnd) return;
    // Has to come before the timer starts and Cancel can be pressed, since ProgressProc reaches
    // the flag and the counts only through this pointer.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_state));
    HWND text = CreateWindowExW(0, L"STATIC", what.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin,
                                margin, width - 2 * margin, unit * 3, m_hWnd, reinterpret_cast<HMENU>(kTextId),
                                instance, nullptr);
    // Empty until the conversion knows how many pictures it has to convert.
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, margin, barTop,
                               width - 2 * margin, barHeight, m_hWnd, reinterpret_cast<HMENU>(kBarId), instance,
                               nullptr);
    HWND count = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin,
                                 buttonTop + (buttonHeight - unit * 3 / 2) / 2, width - 3 * margin - buttonWidth,
                                 unit * 3 / 2, m_hWnd, reinterpret_cast<HMENU>(kCountId), instance, nullptr);
    HWND button = CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                  width - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight,
                                  m_hWnd, reinterpret_cast<HMENU>(IDCANCEL), instance, nullptr);
    for (HWND control : {text, count, button})
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    if (bar) SendMessageW(bar, PBM_SETRANGE32, 0, 1);
    // Counts that are already known appear at once, not at the first tick.
    ShowProgress(m_hWnd, m_state);
    SetTimer(m_hWnd, kProgressTimer, 100, nullptr);
    // Modal over the settings dialog while it is up.
    if (m_hWndOwner) EnableWindow(m_hWndOwner, FALSE);
    ShowWindow(m_hWnd, SW_SHOW);
    SetFocus(button);
  }
  ~ProgressWindow() {
    // The owner comes back first, so that it is the window activated next.
    if (m_hWndOwner) EnableWindow(m_hWndOwner, TRUE);
    if (m_hWnd) DestroyWindow(m_hWnd);
    // WM_SETFONT does not hand the font over, so it is deleted only after the controls that use it
    // are gone.
    if (m_hFont) DeleteObject(m_hFont);
  }
  // The window keeps the address of m_state, and the destructor frees the handles, so a copy would
  // leave two owners.
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Hands a message to the window (Enter, Escape and Space reach Cancel).
  bool Takes(MSG& message) { return m_hWnd && IsDialogMessageW(m_hWnd, &message); }

 private:
  HWND m_hWndOwner;
  ProgressState m_state;
  HWND m_hWnd = nullptr;
  HFONT m_hFont = nullptr;
};

// --- The choice of a collection's deck ---

class CDeckDlg final : public CDialog {
 public:
  // The deck list is kept by reference and must live until the dialog closes.
  CDeckDlg(HWND owner, const std::string& collection, const std::vector<std::string>& decks)
      : CDialog(IDD_DECK, owner), m_strCollection(collection), m_decks(decks) {}
  int m_nChosen = 0;  // 0: all decks; else the deck at m_decks[m_nChosen - 1]

 protected:
  BOOL OnInitDialog() override {
    SetDlgItemTextW(m_hWnd, IDC_DECK_TEXT,
                    (L"Which deck of " + Wide(m_strCollection) +
                     L" shall the pack show? A deck comes with its subdecks.")
                        .c_str());
    HWND list = GetDlgItem(IDC_DECK_LIST);
    // Row numbers are read back as m_nChosen, so "All decks" must stay at row 0 and the decks in
    // the order they are added.
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All decks"));
    for (const std::string& deck : m_decks)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(deck).c_str()));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    return FALSE;  // the focus is set
  }
  void OnOK() override {
    const LRESULT chosen = SendMessageW(GetDlgItem(IDC_DECK_LIST), LB_GETCURSEL, 0, 0);
    // No selection counts as all decks.
    m_nChosen = chosen == LB_ERR ? 0 : static_cast<int>(chosen);
    EndDialog(IDOK);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // A double click on a deck chooses it and closes the dialog, as OK does.
    if (LOWORD(wParam) == IDC_DECK_LIST && HIWORD(wParam) == LBN_DBLCLK) {
      OnOK();
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 private:
  std::string m_strCollection;
  const std::vector<std::string>& m_decks;
};

}  // namespace

std::optional<std::string> WindowsMaterialPrompts::ChooseDeck(const std::string& collection,
                                                              const std::vector<std::string>& decks) {
  CDeckDlg chooser(m_hWndOwner, collection, decks);
  if (chooser.DoModal() != IDOK) return std::nullopt;
  // Row 0 gives the empty string that stands for all decks; row 2 gives decks[1].
  return chooser.m_nChosen == 0 ? std::string() : decks[static_cast<std::size_t>(chooser.m_nChosen) - 1];
}

bool WindowsMaterialPrompts::Ask(const std::string& question) {
  return AfxMessageBox(Wide(question), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

MaterialResult WindowsMaterialPrompts::RunWithProgress(
    const std::string& what, const std::function<MaterialResult(const std::atomic<bool>&)>& work) {
  constexpr DWORD kQuietMilliseconds = 500;
  Job job(work);
  HANDLE worker = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
  // With no thread to be had, the conversion runs here to its end, without a progress window or a
  // way to cancel.
  if (!worker) {
    RunJob(&job);
    return job.result;
  }
  // No messages are handled during this first wait, so it has to stay short; a conversion that
  // ends within it shows no window.
  if (WaitForSingleObject(worker, kQuietMilliseconds) == WAIT_TIMEOUT) {
    ProgressWindow progress(m_hWndOwner, Wide(what), job.cancel, m_pProgress);
    bool quit = false;
    // Every message is handled as it comes, those already waiting (the
    // dialog's paint, uncovered as the file dialog closed) included.
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          // PeekMessageW has taken WM_QUIT off the queue. Posting it again here would make this
          // loop meet it over and over, so it is remembered and posted after the worker has ended,
          // which the cancel flag hastens.
          quit = true;  // for the loop that runs after this one
          job.cancel = true;
          continue;
        }
        if (progress.Takes(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      // WAIT_OBJECT_0 means the worker ended; a message gives the next value and goes round again.
      // MWMO_INPUTAVAILABLE also wakes for input that is already in the queue but was seen before,
      // which would otherwise wait for newer input.
      if (MsgWaitForMultipleObjectsEx(1, &worker, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
        break;
    }
    if (quit) PostQuitMessage(0);
  }
  // The worker uses job on this stack frame, so the method must not go on to read or leave it
  // before the thread has ended, whichever way it came here.
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  return job.result;
}

bool WindowsMaterialPlaces::FolderTakesNewFile(const std::string& folder) {
  // A probe file, made and gone at once: the folder's attributes do not tell
  // whether this user may make files in it (permissions, a read-only disc).
  const std::wstring wideFolder = Wide(folder.empty() ? std::string(".\\") : folder);
  // The folder must end with its separator, as the name is appended directly. Each attempt adds
  // one to the tick count, giving another name when the last was taken.
  for (unsigned attempt = 0; attempt < 8; ++attempt) {
    const std::wstring probe = wideFolder + L"~tovik-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(GetTickCount() + attempt) + L".tmp";
    // CREATE_NEW refuses an existing file instead of emptying it, and closing the handle deletes
    // the probe.
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    // Only a name already taken is worth another try; any other error is the answer that the
    // folder takes no file.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// A folder of that name counts as existing too, and a path whose attributes cannot be read counts
// as missing.
bool WindowsMaterialPlaces::FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string WindowsMaterialPlaces::FallbackFolder() {
  // (The shell's library loads on this first call: cmake/delay_load.cmake.)
  wchar_t documents[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK || !documents[0])
    return {};
  const std::wstring folder = std::wstring(documents) + L"\\Tovik";
  // A folder left from an earlier call is as good as a new one. Only the last level is made, so
  // Documents itself has to exist.
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  // Callers append a file name directly, hence the closing separator.
  return Utf8(folder) + "\\";
}
