// Resource and control ids of the self-joining options dialog and its
// pages. (The joiner program the tool carries is resource "BinaryFile" 141:
// cmake/Joiner.cmake, platform/embedded_joiner.h.)
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The options dialog and its pages.
#define IDD_SFX_OPTIONS 142
#define IDD_SFX_LICENSE 143
#define IDD_SFX_ICON 144
#define IDD_SFX_COMMENT 145
#define IDD_SFX_GENERAL 146

// Controls. The pages share their ids: 1013 is each page's check box, 1000
// and 1001 its edit fields.
#define IDC_SFX_CHECK 1013
#define IDC_SFX_EDIT1 1000
#define IDC_SFX_EDIT2 1001
#define IDC_SFX_BROWSE 1003
#define IDC_SFX_OVERWRITE 1014
#define IDC_SFX_AUTORUN 1049
// The pages' labels, group boxes and notes (their texts: sfx_texts.cpp).
#define IDC_SFX_GROUP1 1060
#define IDC_SFX_GROUP2 1061
#define IDC_SFX_LABEL1 1062
#define IDC_SFX_LABEL2 1063
#define IDC_SFX_NOTE 1064
