// Paths of any length for the wide file functions. Windows takes a path of MAX_PATH
// characters or more only in its \\?\ form (the full path, backslashes only), unless
// the whole process is declared long-path aware and the machine's policy allows it; that
// form works on every Windows. Shorter paths go as they are, so that a name such as CON
// or a relative path means what it always meant.
#pragma once

#include <string>

namespace packwriter {

// `utf8` as the wide file functions take it at any length.
std::wstring FilePath(const std::string& utf8);

}  // namespace packwriter
