/*
 * Declares the value types, enumerations, records and opaque handles that every GDI+ header of the
 * layer uses in its signatures. Because the enumerators and pixel-format constants have GDI+'s
 * numbers, a caller's integer keeps its meaning across the flat interface. GUID, CLSID and IID are
 * defined only when ORVO_GUID_DEFINED is not yet set, so another header may supply the one shared
 * definition.
 */
#pragma once
// GDI+ flat-interface types: statuses, enumerations, records and the opaque object handles, with the
// GDI+ names and values, declared by us. Enumeration types carry the flat interface's Gp prefix
// (GpUnit, GpFillMode...) so that no global type is called Unit or Status; their values keep the
// GDI+ names (UnitPixel, FillModeAlternate...).

#include "platform/kernel/WinTypes.h"

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;
using GraphicsContainer = UINT;
using PROPID = ULONG;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using LANGID = WORD;

#ifndef ORVO_GUID_DEFINED
#define ORVO_GUID_DEFINED
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
// Compares field by field and then each of the eight Data4 bytes, returning at the first
// difference. Because it compares values and never memory, padding plays no part. This lets an
// encoder CLSID or a parameter GUID such as EncoderQuality be matched with ==.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
#endif

// Every call returns one of these values, and Ok is 0, so a zero result means success.
enum GpStatus {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// GdipCreateFont accepts 0..6 except UnitDisplay. Font::EmPixels treats world, display and pixel
// sizes as pixels already.
enum GpUnit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

// The Invalid members of this and the following enumerations are -1, which is outside every valid
// range.
enum GpSmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    SmoothingModeAntiAlias8x8 = 5,
};

enum GpInterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum GpCompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum GpCompositingQuality {
    CompositingQualityInvalid = -1,
    CompositingQualityDefault = 0,
    CompositingQualityHighSpeed = 1,
    CompositingQualityHighQuality = 2,
    CompositingQualityGammaCorrected = 3,
    CompositingQualityAssumeLinear = 4,
};

enum GpPixelOffsetMode {
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

// By GdiplusText.h, measuring and drawing use the same font options whatever hint is set.
enum GpTextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum GpFillMode { FillModeAlternate = 0, FillModeWinding = 1 };

// Replace, Intersect and Union are the modes for which GdiplusObjects.h calls region bounds exact.
enum GpCombineMode {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};

enum GpLinearGradientMode {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3,
};

enum GpWrapMode {
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4,
};

enum GpDashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

// Prepend applies the new operation before the existing transform, and Append applies it after.
enum GpMatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// The string-format setters accept only 0..2.
enum GpStringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// These are single bits combined with |. The generic typographic format sets NoFitBlackBox,
// LineLimit and NoClip, which is 0x6004.
enum GpStringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

// GdipSetStringTrimming accepts only 0..5.
enum GpStringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

enum GpHotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };

enum GpStringDigitSubstitute {
    StringDigitSubstituteUser = 0,
    StringDigitSubstituteNone = 1,
    StringDigitSubstituteNational = 2,
    StringDigitSubstituteTraditional = 3,
};

// Bold and italic are bits 1 and 2, so FontStyleBoldItalic is their sum, 3. Underline and
// strikeout add 4 and 8, and GdipCreateFont masks style to these four bits.
enum GpFontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum GpColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
    ColorAdjustTypeCount = 5,
    ColorAdjustTypeAny = 6,
};

enum GpColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

enum GpImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

enum GpFlushIntention { FlushIntentionFlush = 0, FlushIntentionSync = 1 };

enum GpCoordinateSpace { CoordinateSpaceWorld = 0, CoordinateSpacePage = 1, CoordinateSpaceDevice = 2 };

// The flipped names are aliases of the first eight values. For example, flipping vertically equals
// rotating 180 degrees and flipping horizontally, so RotateNoneFlipY is 6.
enum GpRotateFlipType {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,
    Rotate90FlipX = 5,
    Rotate180FlipX = 6,
    Rotate270FlipX = 7,
    RotateNoneFlipY = Rotate180FlipX,
    Rotate90FlipY = Rotate270FlipX,
    Rotate180FlipY = RotateNoneFlipX,
    Rotate270FlipY = Rotate90FlipX,
    RotateNoneFlipXY = Rotate180FlipNone,
    Rotate90FlipXY = Rotate270FlipNone,
    Rotate180FlipXY = RotateNoneFlipNone,
    Rotate270FlipXY = Rotate90FlipNone,
};

// The point type sits in the low three bits, selected by PathPointTypePathTypeMask. The markers
// are flags above it, so 0x81 is a line point that closes its figure.
enum GpPathPointType {
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    PathPointTypePathTypeMask = 0x07,
    PathPointTypeDashMode = 0x10,
    PathPointTypePathMarker = 0x20,
    PathPointTypeCloseSubpath = 0x80,
};

enum GpImageCodecFlags {
    ImageCodecFlagsEncoder = 0x00000001,
    ImageCodecFlagsDecoder = 0x00000002,
    ImageCodecFlagsSupportBitmap = 0x00000004,
    ImageCodecFlagsSupportVector = 0x00000008,
    ImageCodecFlagsSeekableEncode = 0x00000010,
    ImageCodecFlagsBlockingDecode = 0x00000020,
    ImageCodecFlagsBuiltin = 0x00010000,
    ImageCodecFlagsSystem = 0x00020000,
    ImageCodecFlagsUser = 0x00040000,
};

enum GpEncoderParameterValueType {
    EncoderParameterValueTypeByte = 1,
    EncoderParameterValueTypeASCII = 2,
    EncoderParameterValueTypeShort = 3,
    EncoderParameterValueTypeLong = 4,
    EncoderParameterValueTypeRational = 5,
    EncoderParameterValueTypeLongRange = 6,
    EncoderParameterValueTypeUndefined = 7,
    EncoderParameterValueTypeRationalRange = 8,
};

// Pixel formats: bits per pixel in bits 8-15, flags above.
#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatPAlpha 0x00080000
#define PixelFormatExtended 0x00100000
#define PixelFormatCanonical 0x00200000
#define PixelFormatUndefined 0
#define PixelFormatDontCare 0
#define PixelFormat1bppIndexed 0x00030101
#define PixelFormat4bppIndexed 0x00030402
#define PixelFormat8bppIndexed 0x00030803
#define PixelFormat16bppGrayScale 0x00101004
#define PixelFormat16bppRGB555 0x00021005
#define PixelFormat16bppRGB565 0x00021006
#define PixelFormat16bppARGB1555 0x00061007
#define PixelFormat24bppRGB 0x00021808
#define PixelFormat32bppRGB 0x00022009
#define PixelFormat32bppARGB 0x0026200A
// Premultiplied formats set PAlpha as well as Alpha, as 0x000E0000 shows.
#define PixelFormat32bppPARGB 0x000E200B
#define PixelFormat48bppRGB 0x0010300C
#define PixelFormat64bppARGB 0x0034400D
#define PixelFormat64bppPARGB 0x001A400E
#define PixelFormat32bppCMYK 0x0000200F

struct GpPointF {
    REAL X;
    REAL Y;
};
struct GpPoint {
    INT X;
    INT Y;
};
struct GpSizeF {
    REAL Width;
    REAL Height;
};
struct GpRectF {
    REAL X;
    REAL Y;
    REAL Width;
    REAL Height;
};
struct GpRect {
    INT X;
    INT Y;
    INT Width;
    INT Height;
};

// Applied, as in GDI+, to a row vector of red, green, blue, alpha and a constant 1, so the fifth
// row holds the offsets added to each channel.
struct ColorMatrix {
    REAL m[5][5];
};

// First and Length count UTF-16 units of the measured text. A format holds at most 32 of these
// ranges.
struct CharacterRange {
    INT First;
    INT Length;
};

using DebugEventProc = void (*)(INT level, CHAR* message);
using NotificationHookProc = GpStatus (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);
using DrawImageAbort = BOOL (*)(void* data);
using GetThumbnailImageAbort = DrawImageAbort;

// Start-up is accepted in any order and the token is never checked, so the fields here need not be
// set.
struct GdiplusStartupInput {
    UINT GdiplusVersion;
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;
};

struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook;
    NotificationUnhookProc NotificationUnhook;
};

// The string pointers point into the same buffer as the records, placed after them by
// GdipGetImageEncoders, so the size from GdipGetImageEncodersSize covers both.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

// Value points to NumberOfValues values of the kind Type names from GpEncoderParameterValueType.
// JPEG quality is one LONG under the EncoderQuality GUID.
struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};

// Count records start at Parameter[0] and continue past the declared single element, so the caller
// allocates room for all of them.
struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};

// Opaque object handles. They are never objects of these types: each is a key that the layer checks
// before use, so a deleted or foreign handle gives InvalidParameter. The derived handle types convert
// to their base as in GDI+ (a bitmap is an image, a solid fill a brush).
struct GpGraphics {};
struct GpImage {};
struct GpBitmap : GpImage {};
struct GpMetafile : GpImage {};
struct GpBrush {};
struct GpSolidFill : GpBrush {};
struct GpLineGradient : GpBrush {};
struct GpTexture : GpBrush {};
struct GpPathGradient : GpBrush {};
struct GpHatch : GpBrush {};
struct GpPen {};
struct GpPath {};
struct GpRegion {};
struct GpFont {};
struct GpFontFamily {};
struct GpFontCollection {};
struct GpStringFormat {};
struct GpImageAttributes {};
struct GpCachedBitmap {};

// Image format identifiers and encoder CLSIDs as GDI+ names them.
inline constexpr GUID ImageFormatMemoryBMP{
    0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatBMP{0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatJPEG{0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatPNG{0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatGIF{0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatIcon{0xb96b3cb5, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// GdipSaveImageToStream finds the JPEG quality parameter by this GUID and ignores other
// parameters.
inline constexpr GUID EncoderQuality{0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
