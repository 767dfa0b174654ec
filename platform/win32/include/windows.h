#pragma once

// The Win32 subset that our layers and their callers use on Linux:
// the base integer types, rectangles, window handles and the two window
// metrics calls, answered from Qt's own window and screen geometry.
//
// A window handle is the value of QWidget::winId() of a native widget; every
// size is in device pixels (Qt's logical size times the application's device
// pixel ratio, rounded). Window functions must be called in the GUI thread.

#include "win32_export.h"

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef float FLOAT;
typedef void *HANDLE;
typedef int32_t HRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef CONST
#define CONST const
#endif
#define WINAPI

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0x00000000)

// A window handle: the native window id of a widget.
typedef struct HWND__ *HWND;

typedef struct tagRECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagRGNDATAHEADER
{
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER;

typedef struct tagRGNDATA
{
    RGNDATAHEADER rdh;
    char Buffer[1];
} RGNDATA;

// GetSystemMetrics indices answered here; every other index gives 0.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79

extern "C" {

// The client rectangle of a window: (0, 0, width, height). FALSE, with the
// rectangle untouched, for a null rectangle or a handle that is no widget.
WIN32_EXPORT BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);

// SM_XVIRTUALSCREEN .. SM_CYVIRTUALSCREEN: the rectangle that bounds every
// screen of the desktop. 0 for other indices and when there is no screen.
WIN32_EXPORT int WINAPI GetSystemMetrics(int nIndex);
}
