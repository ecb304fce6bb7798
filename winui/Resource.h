#pragma once
// Identifiers shared by tethrakit.rc and the code.

#define IDI_APP 1
// The tool bar's pictures, each at the sizes of 100 to 300 % scaling.
#define IDI_TOOL_RECONNECT 11
#define IDI_TOOL_UP 12
#define IDI_TOOL_COPY_TO_FOLDER 13
#define IDI_TOOL_SEND_FILES 14
#define IDI_TOOL_NEW_FOLDER 15

#define IDD_PROPERTIES 200
#define IDD_ABOUT 201
#define IDD_PROGRESS 202
#define IDD_NAME 203
#define IDD_JOB 204
#define IDD_CLASS_SET 205
#define IDD_PORTS 206
#define IDD_CHECK 207

// Menu items, tool bar buttons and keys take their ids from the core's command table
// (Menus.h).

// Controls of the main window.
#define IDC_TOOLBAR 2001
#define IDC_PORTS 2002
#define IDC_SPEEDS 2003
#define IDC_TREE 2004
#define IDC_LIST 2005
#define IDC_STATUS 2006
#define IDC_WELCOME 2007
#define IDC_WAIT_PANEL 2008
#define IDC_OPERATIONS 2009

// Controls of the dialogs.
#define IDC_NAMES 3001
#define IDC_TOTAL_SIZE 3002
#define IDC_TIME 3003
#define IDC_VERSION 3004
#define IDC_PICTURE 3005
#define IDC_PROGRESS_TEXT 3006
#define IDC_PROGRESS_BAR 3007
#define IDC_NAME_EDIT 3008
#define IDC_NAME_PROMPT 3009
#define IDC_JOB_LINE 3010
#define IDC_JOB_BYTES 3011
#define IDC_JOB_BAR 3012
#define IDC_JOB_OBJECT 3013
#define IDC_JOB_OBJECT_BAR 3014
#define IDC_CLASS_LIST 3015
#define IDC_CLASS_SUMMARY 3016
#define IDC_CANCEL_ALL 3017
#define IDC_PORT_LIST 3018
#define IDC_PORT_EDIT 3019
#define IDC_PORT_ADD 3020
#define IDC_CHECK_TEXT 3021
#define IDC_CHECK_STEP 3022
