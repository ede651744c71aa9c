#pragma once

namespace ProcessingEngine
{
/// Drops every buffer held by the program-wide pools (the registered image
/// pools and the frame-buffer pool), so that their textures and frame-buffer
/// objects are deleted while the OpenGL context is still current. Called once
/// at the end of the program (and by the GL test harness) before the context
/// is destroyed; the pools stay usable and fill again on demand.
void releaseBufferPools();
} // namespace ProcessingEngine
