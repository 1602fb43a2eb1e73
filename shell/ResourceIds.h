// Resource and control ids shared by the resource script and the code.
#pragma once

#define IDD_CONFIGURE 2003
#define IDD_WARRANTY 105
#define IDD_ORDERING_INFO 104
#define IDD_TROUBLESHOOTING 2004
#define IDS_SAVER_CAPTION 20
#define IDR_WARRANTY_TEXT 100

// Controls of the configuration dialog 2003.
#define IDC_TITLE 1000
#define IDC_DESCRIPTION 1001
#define IDC_ENABLE_SOUND 1003
#define IDC_EVERY_MONITOR 1005
#define IDC_LINK 1021

// Commands that open the small dialogs; template 2003 has no control that sends them.
#define IDM_WARRANTY 5
#define IDM_ORDERING_INFO 1002
#define IDM_TROUBLESHOOTING 1004

// Controls of the small dialogs.
#define IDC_WARRANTY_TEXT 1007
#define IDC_MAKER_ADDRESS 1090
#define IDC_DOWNLOAD_NOW 1022
