#pragma once

/*!
 * The OpenGL error check shared by all code that draws with OpenGL.
 *
 * huxCheckGlError() takes the first pending error of the current context and
 * logs it under the caller's source file and line:
 *
 *     huxCheckGlError(__FILE__, __LINE__);
 *
 * It only reports; callers go on whatever it returns. It may run in any
 * thread and looks at that thread's current context only.
 *
 * The functions are not exported: each target links the static library
 * hux::huxGlErrorCheck and so carries its own copy. Messages go to the
 * logging category "telvora.gl".
 */

//! True when a context is current and reports no error.
bool huxCheckGlError(const char *file, int line);

//! The name of an OpenGL error code, "Unknown" for a code not in the table.
const char *glErrorName(unsigned int code);
