// Where an installed saver keeps its package and songs, and the names derived from
// the program's own file.
//
// LocateDataFolder tries, in order, and takes the first that exists:
//   1. <common application data>\Marrowind\Lumivox\<ModuleBaseName>
//      (without SHFOLDER's folder query: <Windows>\All Users\Application Data\...)
//   2. "InstallLocation" of the uninstall entry HKLM\...\Uninstall\<ModuleBaseName>
//      + "\" (the key is opened read-only: nothing is ever created)
//   3. the folder of the program's own file
// The result ends in "\" and is converted to its short form where that succeeds.
#pragma once

#include <windows.h>

#include <cstddef>

namespace package {

inline constexpr std::size_t kPathBufferSize = MAX_PATH;  // 260: at most 259 characters
using PathBuffer = char[kPathBufferSize];

inline constexpr char kVendorFolder[] = "Marrowind";
inline constexpr char kToolFolder[] = "Lumivox";
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kInstallLocationValue[] = "InstallLocation";
inline constexpr char kPackageExtension[] = ".dat";

// The long file name of `module`'s file without its extension ("My Pictures" for
// MYPICT~1.SCR). Returns false when the module path cannot be had.
bool ModuleBaseName(HMODULE module, PathBuffer& name);

// Writes the data folder, ending in "\", into `result` and returns it; an empty text
// when the program's module path cannot be had. Never writes past 260 bytes: a
// candidate whose composed path would not fit is passed over.
char* LocateDataFolder(PathBuffer& result);

// PackagePath = data folder + ModuleBaseName(module) + ".dat". False when there is no
// module name, no data folder, or the path would exceed 259 characters.
bool FormPackagePath(HMODULE module, PathBuffer& path);

}  // namespace package
