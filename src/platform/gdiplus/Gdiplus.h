#pragma once
// The GDI+ flat interface of the layer (gdiplus.dll), with IStream and the memory streams.

#include "platform/gdiplus/GdiplusGraphics.h"
#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GdiplusText.h"
#include "platform/gdiplus/Stream.h"
