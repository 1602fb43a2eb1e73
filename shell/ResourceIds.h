// Resource and control ids shared by the resource script and the code.
#pragma once

#define IDD_CONFIGURE 2003
#define IDD_WARRANTY 105
#define IDD_ORDERING_INFO 104
#define IDD_TROUBLESHOOTING 2004
#define IDS_SAVER_CAPTION 20
#define IDR_WARRANTY_TEXT 100
