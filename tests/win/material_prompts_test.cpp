// The Windows side of a learner's file chosen in the settings dialog: the
// progress window comes only for a conversion longer than half a second,
// its Cancel reaches the conversion on its worker thread, and the owner is
// usable again afterwards; the file facts (a folder that takes files, one
// that does not, Documents\Tovik).
#include <windows.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/wide_path_win.h"
#include "settings/material_prompts_win.h"
#include "support/temp_dir.h"

namespace {

HWND ProgressWindow() { return FindWindowW(L"TovikProgress", nullptr); }

MaterialResult Ended(MaterialResult::Outcome outcome) {
  MaterialResult result;
  result.outcome = outcome;
  return result;
}

TEST(MaterialPrompts, AQuickConversionShowsNoWindow) {
  WindowsMaterialPrompts prompts(nullptr);
  bool seen = false;
  MaterialResult result = prompts.RunWithProgress("Making a pack from words.csv...", [&](const std::atomic<bool>&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = ProgressWindow() != nullptr;
    MaterialResult made = Ended(MaterialResult::Outcome::made);
    made.pairs = 3;
    return made;
  });
  EXPECT_FALSE(seen);
  EXPECT_EQ(result.pairs, 3u);
  EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST(MaterialPrompts, ALongConversionShowsCancelWhichStopsIt) {
  // An owner, as the settings dialog is: disabled while the window is up.
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  WindowsMaterialPrompts prompts(owner);
  bool ownerDisabled = false;
  std::wstring shown;
  const auto started = std::chrono::steady_clock::now();
  MaterialResult result = prompts.RunWithProgress("Making a pack from photos.apkg...", [&](const std::atomic<bool>& cancel) {
    // Waits for the window, then clicks its Cancel as a user would.
    HWND window = nullptr;
    for (int k = 0; k < 200 && !(window = ProgressWindow()); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!window) return Ended(MaterialResult::Outcome::made);
    ownerDisabled = !IsWindowEnabled(owner);
    wchar_t text[200] = {};
    GetWindowTextW(GetDlgItem(window, 100), text, 200);
    shown = text;
    PostMessageW(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    for (int k = 0; k < 500 && !cancel; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Ended(cancel ? MaterialResult::Outcome::cancelled : MaterialResult::Outcome::made);
  });
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(result.outcome, MaterialResult::Outcome::cancelled);
  EXPECT_GE(waited, std::chrono::milliseconds(450)) << "the window comes after half a second";
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(shown, L"Making a pack from photos.apkg...");
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(ProgressWindow(), nullptr);
  DestroyWindow(owner);
}

TEST(MaterialPrompts, WhatIsThrownInTheConversionIsAFailure) {
  WindowsMaterialPrompts prompts(nullptr);
  MaterialResult result = prompts.RunWithProgress("...", [](const std::atomic<bool>&) -> MaterialResult {
    throw std::bad_alloc();
  });
  EXPECT_EQ(result.outcome, MaterialResult::Outcome::failed);
  EXPECT_NE(result.failure.find("memory"), std::string::npos);
}

TEST(MaterialPlaces, FoldersAndFiles) {
  TempDir dir;
  WindowsMaterialPlaces places;
  EXPECT_TRUE(places.FolderTakesNewFile(dir.File("")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the probe is gone";
  EXPECT_FALSE(places.FolderTakesNewFile(dir.File("missing\\")));
  TempDir::Write(dir.File("words.pac"), "x");
  EXPECT_TRUE(places.FileExists(dir.File("words.pac")));
  EXPECT_FALSE(places.FileExists(dir.File("other.pac")));
  const std::string documents = places.FallbackFolder();
  ASSERT_FALSE(documents.empty());
  EXPECT_EQ(documents.substr(documents.size() - 7), "\\Tovik\\");
  EXPECT_EQ(GetFileAttributesW(Utf8ToWide(documents).c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// Paths are UTF-8 with their long names: a folder the code page cannot spell
// takes new files and shows its files.
TEST(MaterialPlaces, FoldersInAnyScript) {
  TempDir dir;
  WindowsMaterialPlaces places;
  const std::string folder = dir.File("") + "\xD0\x9C\xD0\xBE\xD0\xB8 \xE6\x97\xA5\\";  // "Мои 日"
  ASSERT_TRUE(CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr));
  EXPECT_TRUE(places.FolderTakesNewFile(folder));
  const std::string pack = folder + "\xD0\xA1\xD0\xBB.pac";  // "Сл.pac"
  EXPECT_FALSE(places.FileExists(pack));
  HANDLE file = CreateFileW(Utf8ToWide(pack).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(places.FileExists(pack));
}

}  // namespace
