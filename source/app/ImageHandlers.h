#pragma once

/// Adds the image file handlers the main window's icons and the toolkit's
/// dialogs need (XPM, PNG, JPEG, GIF), each type once however often it is
/// called. Any program that builds a `LumaretWindow` calls it first: without
/// them every icon fails to load, and the toolkit reports each failure in a
/// modal message box.
void addImageHandlers();
