#pragma once

#include <windows.h>

#include <QString>

//! The symbolic name of a Direct3D 9 result code for log lines: "D3D_OK",
//! "D3DERR_DEVICELOST", ...; "0x" and the code in lower-case hexadecimal for
//! a code without a name.
QString huxD3DResultName(HRESULT result);
