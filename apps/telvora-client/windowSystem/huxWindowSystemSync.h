#pragma once

/*!
 * Waits until the window system has taken every request this program sent
 * it so far; returns at once where there is nothing to wait for.
 *
 * On X11 an OpenGL swap may leave its last request, the picture itself, in
 * the connection's buffer (Mesa's software GLX puts the picture without
 * sending it on): the screen would show the picture only when some later
 * request goes out, often with the next picture. A presentation through a
 * backing store sends its picture, which the X server takes some time to
 * put on the screen (megabytes at 1920x1080). After this call the X server
 * has it. GUI thread.
 */
void huxWaitForWindowSystem();
