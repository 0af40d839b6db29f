// Resource and control ids of the joiner program.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDD_JOINER_PASSWORD 129
#define IDD_JOINER_PROGRESS 130
#define IDD_JOINER_LICENSE 131
#define IDD_JOINER_COMMENTS 132
#define IDI_JOINER 128

// Texts of the dialogs: the body (a read-only edit) and the heading.
#define IDC_JOINER_BODY 1000
#define IDC_JOINER_HEADING 1001
// The password prompt's field.
#define IDC_JOINER_PASSWORD 1000
// The progress window's percentage.
#define IDC_JOINER_PROGRESS 1034
