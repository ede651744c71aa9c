#pragma once

#include <GL/glew.h>

namespace ProcessingEngine
{
class GLException;

/// The process-wide GLEW set-up and the checks every OpenGL resource class
/// of the engine runs before it creates GL objects. All of them need the
/// calling thread to be the one with the OpenGL context.

/// Initialises GLEW once per process; a call after the first success does
/// nothing. Throws `GLException` code 9 "An unknown OpenGL error occurred" /
/// "GlewInit() failed: " + GLEW's error text when glewInit fails, and then
/// tries again on the next call. Throws `GLException` code 6 "No valid OpenGL
/// context" when it has to initialise and no context is current.
void GlewInit();

/// Throws `GLException` code 6 "No valid OpenGL context" (empty details) when
/// no OpenGL context is current on the calling thread, or when the error flag
/// does not clear after 10000 further glGetError calls. Otherwise drains the
/// stale error flags, so that the caller's next glGetError reports only its
/// own calls.
void checkGLContext();

/// `GLException` code 0 "An OpenGL error occurred" with the GLU text of the
/// error as details.
GLException glErrorException(GLenum error);

/// Makes opaque white the current colour, for drawing pixels unchanged, and
/// settles it at once. Call it inside a push of GL_CURRENT_BIT whose pop is
/// to bring back the caller's colour: Mesa (22.x) keeps a colour set by
/// glColor pending in its vertex module, and when another glPushAttrib /
/// glPopAttrib pair (a nested draw's) runs before the outer pop, that pop no
/// longer restores the caller's colour and the pending white stays.
void setOpaqueWhite();

/// The scissor rectangle of a destination rectangle given in window pixels
/// (x, y, width, height, fractions allowed): it starts at the whole pixel of
/// the corner, spans the rectangle's extent from there rounded to whole
/// pixels, and is cut to `box` (x, y, width, height of the scissor box in
/// force). False, leaving `result` untouched, when nothing is left.
bool scissorRectangle(double x, double y, double width, double height, const GLint box[4], GLint result[4]);

/// Pixel-store state for pixel rows in client memory that lie `pitch` bytes
/// apart (FreeImage pads rows to 4 bytes, plain arrays not at all): the
/// alignment is the largest of 8, 4, 2 and 1 that divides the pitch, so that
/// with a row length of the pixels in a row OpenGL steps exactly one pitch
/// per row. Byte swapping and bit order are reset, as the caller may have
/// changed them. Callers save the client pixel-store state around them.

/// Unpack state for rows of `rowLength` pixels (0: the width drawn or
/// uploaded), starting `skipPixels` columns and `skipRows` rows in.
void setUnpackRows(int pitch, GLint rowLength, GLint skipPixels, GLint skipRows);
/// Pack state for rows of whole `bytesPerPixel`-byte pixels, nothing skipped.
void setPackRows(int pitch, unsigned bytesPerPixel);
} // namespace ProcessingEngine
