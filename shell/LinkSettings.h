// The two web addresses that the program itself knows; every other link comes from the
// package. Both the code and the resource script take them from here, so a saver built
// for another maker changes them in this one place.
//   DefaultLinkCaption     the authoring tool maker's address: the link button's caption
//                          until the package is read, and the address shown by dialog 104
//   OpenGlDownloadAddress  where the OpenGL runtime for Windows 95 can be downloaded,
//                          shown in and opened from the "Troubleshooting" dialog
#pragma once

#define TRIVOLUX_MAKER_ADDRESS "www.marrowind.example.com"
#define TRIVOLUX_OPENGL_DOWNLOAD_ADDRESS "http://downloads.example.org/opengl95/opengl95.exe"

#ifndef RC_INVOKED
namespace shell {

inline constexpr char DefaultLinkCaption[] = TRIVOLUX_MAKER_ADDRESS;
inline constexpr char OpenGlDownloadAddress[] = TRIVOLUX_OPENGL_DOWNLOAD_ADDRESS;

}  // namespace shell
#endif
