// The saver's owners of Win32 handles and states, each held for one scope and given back
// when it goes: device contexts, GDI objects and what is selected into them, a paint
// session, the current OpenGL context, a directory search, a registry key, open files by
// the kind of handle they hold, and a file mapped for reading. Teardown order is then the reverse of
// the order they were made in.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace package {

// The device context of one window (or of the screen, for a null window): GetDC when
// made, ReleaseDC when it goes.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A memory device context compatible with a window's (the screen's for a null window).
class MemoryDC {
 public:
  explicit MemoryDC(HWND window) : dc_(CreateCompatibleDC(WindowDC(window).get())) {}
  ~MemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A GDI object (a font, a bitmap) that one of the Create functions made: deleted when it
// goes. Made before the ScopedSelectObject that selects it, it outlives its selection.
template <typename GdiHandle>
class GdiObject {
 public:
  explicit GdiObject(GdiHandle object) : object_(object) {}
  ~GdiObject() {
    if (object_) DeleteObject(object_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiHandle get() const { return object_; }

 private:
  GdiHandle object_;
};

// An object selected into a device context; the one it replaced goes back in.
class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~ScopedSelectObject() {
    if (previous_) SelectObject(dc_, previous_);
  }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A logical palette selected into a device context and realised, as the foreground or a
// background palette; a null palette selects nothing. The previous palette goes back in as
// a background palette, so that giving it back never takes the foreground.
class ScopedRealizedPalette {
 public:
  ScopedRealizedPalette(HDC dc, HPALETTE palette, bool background) : dc_(dc) {
    if (!palette) return;
    previous_ = SelectPalette(dc, palette, background);
    realized_ = RealizePalette(dc);
  }
  ~ScopedRealizedPalette() {
    if (previous_) SelectPalette(dc_, previous_, TRUE);
  }
  ScopedRealizedPalette(const ScopedRealizedPalette&) = delete;
  ScopedRealizedPalette& operator=(const ScopedRealizedPalette&) = delete;
  // The number of entries RealizePalette mapped anew, or GDI_ERROR.
  UINT realized() const { return realized_; }

 private:
  HDC dc_;
  HPALETTE previous_ = nullptr;
  UINT realized_ = 0;
};

// BeginPaint when made, EndPaint when it goes.
class PaintSession {
 public:
  explicit PaintSession(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintSession() { EndPaint(window_, &paint_); }
  PaintSession(const PaintSession&) = delete;
  PaintSession& operator=(const PaintSession&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// An OpenGL rendering context made current on a device context; none is current after.
class CurrentGlContext {
 public:
  CurrentGlContext(HDC dc, HGLRC context) { wglMakeCurrent(dc, context); }
  ~CurrentGlContext() { wglMakeCurrent(nullptr, nullptr); }
  CurrentGlContext(const CurrentGlContext&) = delete;
  CurrentGlContext& operator=(const CurrentGlContext&) = delete;
};

// A directory search from FindFirstFile (either character set); `found()` tells whether
// it found anything.
class FileSearch {
 public:
  explicit FileSearch(HANDLE search) : search_(search) {}
  ~FileSearch() {
    if (found()) FindClose(search_);
  }
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;
  bool found() const { return search_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return search_; }

 private:
  HANDLE search_;
};

// A registry key filled in by RegOpenKeyEx or RegCreateKeyEx through `Receive`.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY* Receive() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// An open file as CreateFile gives it.
class FileHandle {
 public:
  explicit FileHandle(HANDLE file) : file_(file) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return file_; }
  // Closes the file now: whether it closed cleanly, which for a written file is the last
  // word on whether its data reached the disk.
  bool Close() { return !IsOpen() || CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE)); }

 private:
  HANDLE file_;
};

// An open file as _lopen gives it.
class HFileHandle {
 public:
  explicit HFileHandle(HFILE file) : file_(file) {}
  ~HFileHandle() {
    if (IsOpen()) _lclose(file_);
  }
  HFileHandle(const HFileHandle&) = delete;
  HFileHandle& operator=(const HFileHandle&) = delete;
  bool IsOpen() const { return file_ != HFILE_ERROR; }
  HFILE get() const { return file_; }

 private:
  HFILE file_;
};

// A whole file mapped for reading, as one span of bytes: the file, its mapping and the
// view are made in that order and go in the reverse one. Empty when the file cannot be
// opened or mapped (an empty file cannot).
class MappedFile {
 public:
  explicit MappedFile(const char* path)
      : file_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size{};
    if (!file_.IsOpen() || !GetFileSizeEx(file_.get(), &size) || size.QuadPart <= 0) return;
    mapping_ = CreateFileMappingA(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping_) return;
    view_ = static_cast<const std::uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
    if (view_) size_ = static_cast<std::size_t>(size.QuadPart);
  }
  ~MappedFile() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool IsOpen() const { return view_ != nullptr; }
  std::span<const std::uint8_t> bytes() const { return {view_, size_}; }

 private:
  FileHandle file_;
  HANDLE mapping_ = nullptr;
  const std::uint8_t* view_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace package
