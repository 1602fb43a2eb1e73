// The configuration dialog built from its real template, driven by messages on this
// thread; the package lies in the data folder that the program finds for itself.
#include "shell/ConfigDialog.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "music/Songs.h"
#include "package/DataFolder.h"
#include "package/SettingsKey.h"
#include "shell/CreditText.h"
#include "shell/LinkSettings.h"
#include "shell/ResourceIds.h"
#include "tests/support/TestFiles.h"
#include "writer/PackageWriter.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ProgramBaseName;
using testing_support::RegistryKeyExists;
using testing_support::RemoveTree;
using testing_support::ScopedRegistryKey;
using testing_support::WriteBytes;

struct PackageTexts {
  std::string linkCaption = "Visit the stars";
  std::string linkTarget = "http://stars.example.org/";
  std::string title = "Config Test Stars";
  std::string description = "Night skies\r\nover the sea";
};

std::vector<std::uint8_t> PackageBytes(const PackageTexts& texts) {
  packwriter::Package pkg;
  pkg.linkCaption = texts.linkCaption;
  pkg.linkTarget = texts.linkTarget;
  pkg.title = texts.title;
  pkg.description = texts.description;
  return packwriter::ComposePackage(pkg).bytes;
}

std::string WindowText(HWND window) {
  std::string text(GetWindowTextLengthA(window) + 1, '\0');
  text.resize(GetWindowTextA(window, text.data(), static_cast<int>(text.size())));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::optional<DWORD> StoredSwitch(const std::string& title, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, package::SettingsKeyPath(title).c_str(), name, RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

std::optional<DWORD> StoredSound(const std::string& title) {
  return StoredSwitch(title, package::kSoundValue);
}

// A modal window (message box or small dialog) as it showed itself.
struct ModalWindow {
  HWND owner = nullptr;
  std::string caption;
  std::vector<std::pair<int, std::string>> controls;  // id and text of each child

  std::string TextOf(int id) const {
    for (const auto& [controlId, text] : controls) {
      if (controlId == id) return text;
    }
    return "<no control " + std::to_string(id) + ">";
  }
  bool HasText(const std::string& wanted) const {
    for (const auto& control : controls) {
      if (control.second == wanted) return true;
    }
    return false;
  }
};

ModalWindow Describe(HWND window) {
  ModalWindow modal{GetWindow(window, GW_OWNER), WindowText(window), {}};
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    modal.controls.emplace_back(GetDlgCtrlID(child), WindowText(child));
  }
  return modal;
}

std::vector<HWND> VisibleDialogsOf(DWORD thread) {
  std::vector<HWND> found;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM list) {
        if (IsWindowVisible(window) && ClassOf(window) == "#32770") {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs `action`, which enters modal loops on this thread; a helper thread records each
// modal window that shows up and presses its OK button.
std::vector<ModalWindow> CaptureModals(const std::function<void()>& action) {
  const DWORD thread = GetCurrentThreadId();
  std::atomic<bool> done = false;
  std::vector<ModalWindow> seen;
  std::vector<HWND> answered = VisibleDialogsOf(thread);
  std::thread watcher([&] {
    while (!done) {
      for (HWND window : VisibleDialogsOf(thread)) {
        if (std::find(answered.begin(), answered.end(), window) != answered.end()) continue;
        answered.push_back(window);
        seen.push_back(Describe(window));
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  action();
  done = true;
  watcher.join();
  return seen;
}

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char common[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
    std::string folder = common;
    for (const char* part : {package::kVendorFolder, package::kToolFolder}) {
      folder += std::string("\\") + part;
      CreateDirectoryA(folder.c_str(), nullptr);
    }
    dataFolder_ = folder + "\\" + ProgramBaseName();
    RemoveTree(dataFolder_);
    ASSERT_TRUE(CreateDirectoryA(dataFolder_.c_str(), nullptr));
    owner_ = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }

  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    DestroyWindow(owner_);
    RemoveTree(dataFolder_);
  }

  void InstallPackage(const PackageTexts& texts) {
    WriteBytes(dataFolder_ + "\\" + ProgramBaseName() + package::kPackageExtension, PackageBytes(texts));
  }
  void AddSong() { WriteBytes(dataFolder_ + "\\juk00001.wav", {0}); }

  // The settings key of `title`, absent now and removed again after the test.
  std::unique_ptr<ScopedRegistryKey> ForgetSettings(const std::string& title) {
    auto key = std::make_unique<ScopedRegistryKey>(HKEY_CURRENT_USER, package::SettingsKeyPath(title));
    RegDeleteKeyA(HKEY_CURRENT_USER, key->path().c_str());
    return key;
  }

  // Owned by a hidden window, as the Display control panel runs it: OK starts nothing.
  HWND OpenDialog() {
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CONFIGURE), owner_,
                                 ScreenSaverConfigureDialog, 0);
    return dialog_;
  }

  std::string Text(int id) const { return WindowText(GetDlgItem(dialog_, id)); }
  bool Shown(int id) const { return GetWindowLongA(GetDlgItem(dialog_, id), GWL_STYLE) & WS_VISIBLE; }
  bool Checked(int id = IDC_ENABLE_SOUND) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void Command(int id) const { SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  std::string dataFolder_;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(ConfigDialogTest, TemplatePlacesControlsInDialogUnits) {
  ASSERT_TRUE(OpenDialog());
  struct Placed {
    int id;
    RECT units;  // x, y, width, height, as the template gives them
  };
  for (const Placed p :
       {Placed{IDOK, {30, 209, 93, 14}}, Placed{IDCANCEL, {141, 209, 93, 14}},
        Placed{IDC_TITLE, {11, 25, 233, 8}}, Placed{IDC_DESCRIPTION, {15, 44, 233, 125}},
        Placed{IDC_ENABLE_SOUND, {53, 175, 57, 10}}, Placed{IDC_EVERY_MONITOR, {120, 175, 90, 10}},
        Placed{IDC_LINK, {28, 188, 207, 14}}}) {
    RECT expected = p.units;
    MapDialogRect(dialog_, &expected);
    RECT actual;
    GetWindowRect(GetDlgItem(dialog_, p.id), &actual);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left) << p.id;
    EXPECT_EQ(actual.top, expected.top) << p.id;
    EXPECT_EQ(actual.right - actual.left, expected.right) << p.id;
    EXPECT_EQ(actual.bottom - actual.top, expected.bottom) << p.id;
  }
  RECT sound, monitors;
  GetWindowRect(GetDlgItem(dialog_, IDC_ENABLE_SOUND), &sound);
  GetWindowRect(GetDlgItem(dialog_, IDC_EVERY_MONITOR), &monitors);
  RECT dialogRect;
  GetWindowRect(dialog_, &dialogRect);
  EXPECT_NEAR((sound.left - dialogRect.left) + (monitors.right - dialogRect.left),
              dialogRect.right - dialogRect.left, 4)
      << "the two check boxes stand centred together";
  RECT client, size = {0, 0, 263, 247};
  GetClientRect(dialog_, &client);
  MapDialogRect(dialog_, &size);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  EXPECT_EQ(GetWindowLongA(dialog_, GWL_STYLE) & WS_SYSMENU, 0);
}

TEST_F(ConfigDialogTest, WithoutPackageKeepsDefaultsAndStoresNothing) {
  const auto rootSound = StoredSound("");
  ASSERT_TRUE(OpenDialog());
  EXPECT_EQ(WindowText(dialog_), "NAME Screen Saver");
  EXPECT_EQ(Text(IDC_TITLE), "NAME");
  EXPECT_EQ(Text(IDC_DESCRIPTION), "");
  EXPECT_EQ(Text(IDC_LINK), shell::DefaultLinkCaption);
  EXPECT_TRUE(Shown(IDC_LINK));
  EXPECT_TRUE(Shown(IDC_ENABLE_SOUND));
  EXPECT_FALSE(Checked());

  // No link is known yet: the button opens nothing and says so.
  const auto modals = CaptureModals([&] { Command(IDC_LINK); });
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_EQ(modals[0].owner, dialog_);
  EXPECT_EQ(modals[0].caption, "");
  EXPECT_TRUE(modals[0].HasText("Could not connect to this site."));

  Command(IDOK);
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_EQ(StoredSound(""), rootSound) << "no key may be formed without a title";
}

TEST_F(ConfigDialogTest, ShowsTextsOfThePackage) {
  const PackageTexts texts;
  InstallPackage(texts);
  AddSong();
  const auto settings = ForgetSettings(texts.title);
  ASSERT_TRUE(OpenDialog());
  EXPECT_EQ(WindowText(dialog_), "Config Test Stars Screen Saver");
  EXPECT_EQ(Text(IDC_TITLE), texts.title);
  EXPECT_EQ(Text(IDC_DESCRIPTION), texts.description);
  EXPECT_EQ(Text(IDC_LINK), texts.linkCaption);
  EXPECT_TRUE(Shown(IDC_LINK));
  EXPECT_TRUE(Shown(IDC_ENABLE_SOUND));
}

TEST_F(ConfigDialogTest, EmptyLinkCaptionHidesTheLinkButton) {
  PackageTexts texts;
  texts.linkCaption = "";
  InstallPackage(texts);
  ASSERT_TRUE(OpenDialog());
  EXPECT_FALSE(Shown(IDC_LINK));
  EXPECT_EQ(Text(IDC_TITLE), texts.title) << "the rest of the package is still read";
}

// Both check boxes follow the same rules, each with its own value; the monitor box shows
// whether or not the package has songs.
TEST_F(ConfigDialogTest, CheckBoxesStartFromSettingsAndOnlyOkStoresThem) {
  struct Box {
    int id;
    const char* value;
    bool hiddenWithoutSongs;
  };
  struct Case {
    const char* name;
    std::optional<DWORD> stored;
    bool songs;
    bool toggle;  // the user clicks the box before closing
    int close;
    bool checkedAtStart;
    std::optional<DWORD> storedAfter;
  };
  const Box boxes[] = {{IDC_ENABLE_SOUND, package::kSoundValue, true},
                       {IDC_EVERY_MONITOR, package::kEveryMonitorValue, false}};
  const Case cases[] = {
      {"no key yet", std::nullopt, true, false, IDOK, true, 1},
      {"stored off", 0, true, false, IDOK, false, 0},
      {"stored on, switched off", 1, true, true, IDOK, true, 0},
      {"no songs, stored off", 0, false, false, IDOK, false, 0},
      {"no songs, no key", std::nullopt, false, false, IDOK, true, 1},
      {"cancel without key", std::nullopt, true, true, IDCANCEL, true, std::nullopt},
      {"cancel after switching on", 0, true, true, IDCANCEL, false, 0},
  };
  for (const Box& box : boxes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(box.value) + ": " + c.name);
      PackageTexts texts;
      texts.title = std::string("Config Test ") + box.value + " " + c.name;
      InstallPackage(texts);
      if (c.songs) AddSong();
      const auto settings = ForgetSettings(texts.title);
      if (c.stored) settings->SetDword(box.value, *c.stored);

      ASSERT_TRUE(OpenDialog());
      EXPECT_EQ(Shown(box.id), c.songs || !box.hiddenWithoutSongs);
      EXPECT_EQ(Checked(box.id), c.checkedAtStart);
      if (c.toggle) SendDlgItemMessageA(dialog_, box.id, BM_CLICK, 0, 0);
      Command(c.close);
      EXPECT_EQ(StoredSwitch(texts.title, box.value), c.storedAfter);
      EXPECT_EQ(RegistryKeyExists(HKEY_CURRENT_USER, settings->path()), c.storedAfter.has_value());

      DestroyWindow(dialog_);
      dialog_ = nullptr;
      RemoveTree(dataFolder_);
      CreateDirectoryA(dataFolder_.c_str(), nullptr);
    }
  }
}

// The root key holds every other saver's key: only the values OK stores there go.
void ForgetRootSwitches(const std::string& root) {
  for (const char* value : {package::kSoundValue, package::kEveryMonitorValue})
    RegDeleteKeyValueA(HKEY_CURRENT_USER, root.c_str(), value);
}

// Whether the saver, started now on this package, would play its songs.
bool SaverPlays(const std::string& packagePath, const std::string& title) {
  const HWND saver = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const HWND scene = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 0, 0, saver, nullptr, nullptr, nullptr);
  music::StartSongs(scene, packagePath.c_str(), title.c_str());
  const bool plays = music::SongListWindow() != nullptr;
  music::StopSongs();
  DestroyWindow(saver);
  return plays;
}

// A package without a title forms the settings root itself as its key: OK stores there,
// where the saver reads it.
TEST_F(ConfigDialogTest, WhatOkStoresIsWhatTheSaverReadsForEveryTitle) {
  const std::string packagePath = dataFolder_ + "\\" + ProgramBaseName() + package::kPackageExtension;
  const std::string root = package::SettingsKeyPath("");
  for (const char* title : {"Config Test Saver Reads", ""}) {
    SCOPED_TRACE(std::string("title '") + title + "'");
    PackageTexts texts;
    texts.title = title;
    InstallPackage(texts);
    AddSong();
    const auto settings = *title ? ForgetSettings(title) : nullptr;
    ForgetRootSwitches(root);
    for (const bool on : {false, true, false}) {
      ASSERT_TRUE(OpenDialog());
      if (Checked() != on) SendDlgItemMessageA(dialog_, IDC_ENABLE_SOUND, BM_CLICK, 0, 0);
      Command(IDOK);
      DestroyWindow(dialog_);
      dialog_ = nullptr;
      EXPECT_EQ(SaverPlays(packagePath, title), on);
    }
    ForgetRootSwitches(root);
  }
}

TEST_F(ConfigDialogTest, LongTitleIsShownWholeAndCutInTheKey) {
  PackageTexts texts;
  texts.title = "Config Test Long ";
  for (char letter = 'a'; texts.title.size() < 300; letter = letter == 'z' ? 'a' : letter + 1) {
    texts.title += letter;
  }
  InstallPackage(texts);
  const std::string keyPath = package::SettingsKeyPath(texts.title);
  ASSERT_EQ(keyPath.size(), package::kMaxKeyPathLength);
  const auto settings = ForgetSettings(texts.title);
  ASSERT_TRUE(OpenDialog());
  EXPECT_EQ(Text(IDC_TITLE), texts.title);
  EXPECT_EQ(WindowText(dialog_), texts.title.substr(0, 259) + " Screen Saver");
  Command(IDOK);
  EXPECT_EQ(StoredSound(texts.title), 1u);
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, keyPath));
}

TEST_F(ConfigDialogTest, LinkThatCannotBeOpenedIsReportedWithTheLinkAsCaption) {
  PackageTexts texts;
  texts.linkTarget = "C:\\trivolux-no-such-folder\\page.htm";
  InstallPackage(texts);
  ASSERT_TRUE(OpenDialog());
  const auto modals = CaptureModals([&] { Command(IDC_LINK); });
  ASSERT_EQ(modals.size(), 1u) << "the shell must not add a message of its own";
  EXPECT_EQ(modals[0].owner, dialog_);
  EXPECT_EQ(modals[0].caption, texts.linkTarget);
  EXPECT_TRUE(modals[0].HasText("Could not connect to this site."));
}

std::string WarrantyResourceText() {
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_WARRANTY_TEXT), "TEXT");
  if (!found) return "";
  return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))),
                     SizeofResource(module, found));
}

TEST_F(ConfigDialogTest, CommandsOpenTheSmallDialogsOwnedByTheDialog) {
  ASSERT_TRUE(OpenDialog());
  const std::string warranty = WarrantyResourceText();
  ASSERT_TRUE(warranty.starts_with("LIMITED WARRANTY")) << warranty;
  ASSERT_EQ(warranty.find('\0'), std::string::npos);
  struct Case {
    int command;
    const char* caption;
    int textId;  // 0: any control
    std::string text;
  };
  const Case cases[] = {
      {IDM_WARRANTY, "Warranty", IDC_WARRANTY_TEXT, warranty},
      {IDM_ORDERING_INFO, "Make Your Own Screen Saver", IDC_MAKER_ADDRESS, shell::DefaultLinkCaption},
      {IDM_TROUBLESHOOTING, "Troubleshooting", 0, shell::OpenGlDownloadAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto modals = CaptureModals([&] { Command(c.command); });
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0].owner, dialog_);
    EXPECT_EQ(modals[0].caption, c.caption);
    if (c.textId) {
      EXPECT_EQ(modals[0].TextOf(c.textId), c.text);
    } else {
      EXPECT_TRUE(modals[0].HasText(c.text));
    }
  }
}

std::string OwnProgramFile() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const auto bytes = testing_support::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(CreditText, IsReadableYetNotStoredInPlainForm) {
  const std::string credit = shell::CreditText();
  EXPECT_NE(credit.find("Trivolux"), std::string::npos) << credit;
  EXPECT_TRUE(std::all_of(credit.begin(), credit.end(), [](char c) { return c >= ' ' && c <= '~'; }));
  EXPECT_EQ(OwnProgramFile().find(credit), std::string::npos);
}

}  // namespace
