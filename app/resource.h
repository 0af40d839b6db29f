// Resource and control ids of the window program (dialogs, icon, strings,
// accelerators, commands). Shared by the resource script and the code.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialogs.
#define IDD_ABOUT 100
#define IDD_MAIN 102
#define IDD_PASSWORD 129
#define IDD_SPLIT_PAGE 134
#define IDD_JOIN_PAGE 135
#define IDD_OPTIONS_PAGE 136

// Other resources.
#define IDS_ABOUT_ITEM 101
#define IDI_PROGRAM 131
#define IDR_ACCELERATORS 133

// Commands: the system menu's about item and the accelerators.
#define IDM_ABOUT 16
#define IDM_EXIT 32772
#define IDM_SPLIT 32773
#define IDM_JOIN 32774

// Main window.
#define IDC_MAIN_ABOUT 1011
#define IDC_MAIN_HELP 1003
#define IDC_MAIN_PROGRESS 1016
#define IDC_MAIN_STATUS 1048

// Split page.
#define IDC_SPLIT_SOURCE 1000
#define IDC_SPLIT_FOLDER 1001
#define IDC_SPLIT_BASE 1002
#define IDC_SPLIT_BROWSE 1003
#define IDC_SPLIT_CHOOSE 1004
#define IDC_SPLIT_RUN 1005
#define IDC_SPLIT_BY_SIZE 1006
#define IDC_SPLIT_BY_COUNT 1007
#define IDC_SPLIT_VALUE 1008
#define IDC_SPLIT_VALUE_LABEL 1009
#define IDC_SPLIT_SFX_OPTIONS 1011
#define IDC_SPLIT_SFX 1013
#define IDC_SPLIT_ENCRYPT 1014
#define IDC_SPLIT_PASSWORD 1015
#define IDC_SPLIT_PASSWORD_LABEL 1017
#define IDC_SPLIT_MB 1020
#define IDC_SPLIT_BASE_LABEL 1022
#define IDC_SPLIT_SOURCE_LABEL 1024
#define IDC_SPLIT_SFX_NOTE 1026
#define IDC_SPLIT_KB 1031
#define IDC_SPLIT_PRESETS 1043
#define IDC_SPLIT_KEEP_EXTENSION 1049
#define IDC_SPLIT_COMPRESS 1050

// Join page.
#define IDC_JOIN_SOURCE 1000
#define IDC_JOIN_FOLDER 1001
#define IDC_JOIN_BROWSE 1003
#define IDC_JOIN_CHOOSE 1004
#define IDC_JOIN_INFO 1011
#define IDC_JOIN_RUN 1012
#define IDC_JOIN_SOURCE_LABEL 1024
#define IDC_JOIN_INFO_BOX 1044

// Options page.
#define IDC_OPTIONS_BUFFER 1000
#define IDC_OPTIONS_RATE 1001
#define IDC_OPTIONS_SIMPLE 1006
#define IDC_OPTIONS_BLOWFISH 1007
#define IDC_OPTIONS_DELETE_SOURCE 1013
#define IDC_OPTIONS_DELETE_PIECES 1014
#define IDC_OPTIONS_NO_CRC 1015
#define IDC_OPTIONS_PRIORITY 1045

// Password prompt.
#define IDC_PASSWORD_TEXT 1000

// About box.
#define IDC_ABOUT_WEB 1030
#define IDC_ABOUT_MAIL 1041
#define IDC_ABOUT_VERSION 1042
