/* GDI: device contexts, objects, bitmaps, coordinates and drawing; fonts and
   text; device modes and device capabilities. */
#ifndef QUIV_WINGDI_H
#define QUIV_WINGDI_H

#include "windef.h"
#include "winnt.h"

/* ------------------------------------------------------------------------
   Device modes (DEVMODEA, DEVMODEW) and their constants
   ------------------------------------------------------------------------ */

#define CCHDEVICENAME 32
/* Counts characters, the closing null included, so a form name has at most 31 of them. The array
   takes 32 bytes in DEVMODEA and 64 in DEVMODEW. */
#define CCHFORMNAME 32

#define DM_SPECVERSION 0x0401

/* dmFields */
#define DM_ORIENTATION 0x00000001L
/* The flags are single bits and combine with OR: paper size and copies together make 0x102. A
   member whose bit is clear counts as not given, whatever it holds. */
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
/* The position shares its bytes with the orientation and paper members, so this bit and
   DM_ORIENTATION or DM_PAPERSIZE do not belong in the same record. */
#define DM_POSITION 0x00000020L
/* Marks dmNup as valid. That member overlays dmDisplayFlags, which has its own bit
   DM_DISPLAYFLAGS; the bit that is set tells which meaning the shared DWORD has. */
#define DM_NUP 0x00000040L
#define DM_DISPLAYORIENTATION 0x00000080L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_TTOPTION 0x00004000L
#define DM_COLLATE 0x00008000L
#define DM_FORMNAME 0x00010000L
#define DM_LOGPIXELS 0x00020000L
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFLAGS 0x00200000L
#define DM_DISPLAYFREQUENCY 0x00400000L
#define DM_ICMMETHOD 0x00800000L
#define DM_ICMINTENT 0x01000000L
#define DM_MEDIATYPE 0x02000000L
#define DM_DITHERTYPE 0x04000000L
#define DM_PANNINGWIDTH 0x08000000L
#define DM_PANNINGHEIGHT 0x10000000L
#define DM_DISPLAYFIXEDOUTPUT 0x20000000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_USER 256

#define DMBIN_UPPER 1
#define DMBIN_LOWER 2
#define DMBIN_MANUAL 4
#define DMBIN_AUTO 7
#define DMBIN_USER 256

/* Negative values name a quality level, while a positive dmPrintQuality is a resolution in dots
   per inch: -4 asks for high quality, 600 for 600 dpi. Check the sign before calculating with it. */
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)

#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3

#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3
#define DMTT_DOWNLOAD_OUTLINE 4

#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1

#define DMICMMETHOD_NONE 1
#define DMICMMETHOD_SYSTEM 2
#define DMICMMETHOD_DRIVER 3
#define DMICMMETHOD_DEVICE 4
#define DMICMMETHOD_USER 256

#define DMICM_SATURATE 1
#define DMICM_CONTRAST 2
#define DMICM_COLORIMETRIC 3
#define DMICM_ABS_COLORIMETRIC 4
#define DMICM_USER 256

#define DMMEDIA_STANDARD 1
#define DMMEDIA_TRANSPARENCY 2
#define DMMEDIA_GLOSSY 3
#define DMMEDIA_USER 256

#define DMDITHER_NONE 1
#define DMDITHER_COARSE 2
#define DMDITHER_FINE 3
#define DMDITHER_LINEART 4
#define DMDITHER_ERRORDIFFUSION 5
#define DMDITHER_GRAYSCALE 10
#define DMDITHER_USER 256

/* DocumentProperties modes */
#define DM_UPDATE 1
/* These modes are a number space of their own, although they share the DM_ prefix with the
   dmFields bits: DM_COPY and DM_PAPERSIZE are both 2. Modes combine with OR, so reading one
   DEVMODE and writing another is DM_IN_BUFFER | DM_OUT_BUFFER, which is 10. */
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

/* DeviceCapabilities queries */
#define DC_FIELDS 1
/* For the queries that return lists, a call with a null output buffer gives the number of entries;
   allocate from that count and call again. The entry size depends on the query, a WORD for this
   one. */
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
/* The two extent queries pack their answer into the return value, the width in the low word and
   the length in the high word, in tenths of a millimetre. */
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
/* Fills fixed slots of 64 characters per paper. A name that uses the full slot has no closing
   null, so bound the copy by the slot size. */
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22

/* ------------------------------------------------------------------------
   Objects and device contexts
   ------------------------------------------------------------------------ */

/* GetObjectType */
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13
#define OBJ_COLORSPACE 14

/* GetStockObject */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
/* The numbers jump from 8 to 10, so a loop up to STOCK_LAST must expect that index 9 yields no
   object. */
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
/* This brush and DC_PEN have no fixed colour: they draw in the colour last set on the device
   context with SetDCBrushColor or SetDCPenColor. */
#define DC_BRUSH 18
#define DC_PEN 19
#define STOCK_LAST 19

/* RGB leaves the top byte zero, so no colour it builds can equal this value; white is 0x00FFFFFF.
   That keeps a failed colour query apart from a valid answer. */
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR (0xFFFFFFFFL)
/* Passing -1 through LONG_PTR fills the whole pointer with ones on a 64-bit target. Compare with
   this value as well as null where a selection may fail. */
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

/* Region complexity, as SelectObject returns it for a region */
#define ERROR 0
/* An empty region is a success with a nonzero code; failure is ERROR, which is 0. Code that treats
   NULLREGION as an error would reject legitimate empty results. */
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

/* GetDeviceCaps */
#define DRIVERVERSION 0
#define TECHNOLOGY 2
/* The SIZE pair is in millimetres and the RES pair below it in device pixels, so the two must not
   be mixed in one calculation without a conversion. */
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
/* Bits per pixel within one plane. The colour depth is this value times PLANES: 4 planes of 1 bit
   give 4 bits, or 16 colours. */
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
/* The physical size includes margins the printer cannot reach, while HORZRES covers the printable
   part. A Letter page at 600 dpi is 5100 units wide; with an offset of 100 on both sides HORZRES
   is 4900, and logical x 0 lies 100 units from the paper edge. */
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121

/* TECHNOLOGY */
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

/* Printer escapes (Escape, ExtEscape) */
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define SETCOLORTABLE 4
#define GETCOLORTABLE 5
#define FLUSHOUTPUT 6
#define DRAFTMODE 7
/* The input is an int holding another escape's number; a positive result means that escape is
   available. Ask this before relying on an optional escape. */
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define PASSTHROUGH 19

/* CURVECAPS */
#define CC_NONE 0
#define CC_CIRCLES 1
#define CC_PIE 2
#define CC_CHORD 4
#define CC_ELLIPSES 8
#define CC_WIDE 16
#define CC_STYLED 32
#define CC_WIDESTYLED 64
#define CC_INTERIORS 128
#define CC_ROUNDRECT 256

/* LINECAPS */
#define LC_NONE 0
#define LC_POLYLINE 2
#define LC_MARKER 4
#define LC_POLYMARKER 8
#define LC_WIDE 16
#define LC_STYLED 32
#define LC_WIDESTYLED 64
#define LC_INTERIORS 128

/* POLYGONALCAPS */
#define PC_NONE 0
#define PC_POLYGON 1
#define PC_RECTANGLE 2
/* This shares the value 4 with PC_TRAPEZOID, so the bit alone cannot tell the two apart. */
#define PC_WINDPOLYGON 4
#define PC_TRAPEZOID 4
#define PC_SCANLINE 8
#define PC_WIDE 16
#define PC_STYLED 32
#define PC_WIDESTYLED 64
#define PC_INTERIORS 128
#define PC_POLYPOLYGON 256
#define PC_PATHS 512

/* TEXTCAPS */
#define TC_OP_CHARACTER 0x00000001
#define TC_OP_STROKE 0x00000002
#define TC_CP_STROKE 0x00000004
#define TC_CR_90 0x00000008
#define TC_CR_ANY 0x00000010
#define TC_SF_X_YINDEP 0x00000020
#define TC_SA_DOUBLE 0x00000040
#define TC_SA_INTEGER 0x00000080
#define TC_SA_CONTIN 0x00000100
#define TC_EA_DOUBLE 0x00000200
#define TC_IA_ABLE 0x00000400
#define TC_UA_ABLE 0x00000800
#define TC_SO_ABLE 0x00001000
#define TC_RA_ABLE 0x00002000
#define TC_VA_ABLE 0x00004000
#define TC_RESERVED 0x00008000
#define TC_SCROLLBLT 0x00010000

/* CLIPCAPS */
#define CP_NONE 0
#define CP_RECTANGLE 1
#define CP_REGION 2

/* RASTERCAPS */
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_GDI20_STATE 0x0020
#define RC_SAVEBITMAP 0x0040
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define RC_OP_DX_OUTPUT 0x4000
#define RC_DEVBITS 0x8000

/* SHADEBLENDCAPS */
#define SB_NONE 0x00000000

/* ------------------------------------------------------------------------
   Colours, modes and raster operations
   ------------------------------------------------------------------------ */

#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
/* The top byte selects how a COLORREF is read: 0x01 for an index and 0x02 for PALETTERGB.
   PALETTEINDEX(5) is 0x01000005, and the WORD cast stops a large index from reaching that byte. */
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))

/* SetBkMode */
#define TRANSPARENT 1
/* In this mode the background colour fills the gaps in text cells, hatched brushes and broken pen
   lines; in TRANSPARENT mode those gaps keep what was there. */
#define OPAQUE 2

/* SetPolyFillMode */
#define ALTERNATE 1
/* Fills by the direction of the edges instead of by counting crossings. In a five-pointed star
   drawn with one line, the centre is filled here and left open with ALTERNATE. */
#define WINDING 2

/* SetStretchBltMode */
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
/* Averages source pixels instead of dropping them. After choosing this mode the brush origin must
   be set again with SetBrushOrgEx, or the brush pattern may be misaligned. */
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

/* SetROP2: binary raster operations of pen (P) and destination (D) */
#define R2_BLACK 1
/* A code minus one is a truth table: the bit at position 2P + D holds the result for pen bit P and
   destination bit D. R2_COPYPEN is 13, so 12 or binary 1100, which is one exactly where P is one;
   R2_XORPEN is 7, so 6 or 0110, one where P and D differ. */
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define R2_LAST 16

/* Ternary raster operations of pattern, source and destination */
#define SRCCOPY 0x00CC0020
/* Bits 16 to 23 are the truth table: the bit at position 4P + 2S + D holds the result for pattern,
   source and destination. SRCCOPY has 0xCC, or 11001100, set exactly where S is one; SRCPAINT has
   0xEE, set where S or D is one. */
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
/* The table byte 0xF0 depends on the pattern alone, so this code needs no source bitmap.
   PATINVERT, DSTINVERT, BLACKNESS and WHITENESS are likewise free of the source, and these five
   suit PatBlt. */
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define NOMIRRORBITMAP 0x80000000
/* A flag to combine with an operation, not an operation itself: SRCCOPY | CAPTUREBLT is
   0x40CC0020. It sits in the top byte, where MAKEROP4 puts its background operation. */
#define CAPTUREBLT 0x40000000
/* Moves the background operation's table byte to bits 24 to 31 and keeps the foreground code
   whole. MAKEROP4(SRCCOPY, PATCOPY) is 0xF0CC0020: MaskBlt copies the source where the mask bit is
   1 and paints the pattern where it is 0. */
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

/* ------------------------------------------------------------------------
   Coordinates
   ------------------------------------------------------------------------ */

#define MM_TEXT 1
/* From here to MM_TWIPS one logical unit is a fixed length: 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch
   and 1/1440 inch. In these modes y grows upwards, unlike MM_TEXT, so drawing down a page needs
   negative y values. */
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
/* The scale comes from the window and viewport extents, with both axes kept equal by shrinking one
   viewport extent. Set the window extent before the viewport extent, since that adjustment depends
   on it. */
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define MM_MIN MM_TEXT
#define MM_MAX MM_ANISOTROPIC

#define GM_COMPATIBLE 1
/* World transforms work only in this mode. Before going back to GM_COMPATIBLE, reset the transform
   to the identity, or the change is refused. */
#define GM_ADVANCED 2

#define MWT_IDENTITY 1
/* The given matrix becomes the left operand, so points pass through it first and through the
   existing transform second. MWT_RIGHTMULTIPLY reverses this, and the order matters when a
   rotation meets a translation. */
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

/* ------------------------------------------------------------------------
   Pens, brushes and palettes
   ------------------------------------------------------------------------ */

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
/* A style for ExtCreatePen packs four fields, and a mask picks out one. PS_GEOMETRIC | PS_DASH |
   PS_ENDCAP_FLAT | PS_JOIN_MITER is 0x12201; with this mask it gives 1, the dash style. */
#define PS_STYLE_MASK 0x0000000F
/* Round caps, round joins and cosmetic pens have the value zero, so a bit test cannot find them.
   Apply the mask and compare the result for equality. */
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
/* Here lbHatch points to a packed DIB in memory, while for BS_DIBPATTERN it is a global memory
   handle to one; swapping the two styles misreads the value. */
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define BS_MONOPATTERN 9

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

/* PALETTEENTRY.peFlags */
#define PC_RESERVED 0x01
/* The low word of such an entry is an index into the hardware palette, not a colour. These flags
   live in peFlags and are unrelated to the POLYGONALCAPS bits with the same prefix. */
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

/* SetSystemPaletteUse */
#define SYSPAL_ERROR 0
#define SYSPAL_STATIC 1
#define SYSPAL_NOSTATIC 2

/* ------------------------------------------------------------------------
   Bitmaps and device-independent bitmaps
   ------------------------------------------------------------------------ */

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
/* Three DWORD masks for red, green and blue stand where the colour table would start, for 16 or 32
   bits per pixel. The 5-6-5 layout has 0xF800, 0x07E0 and 0x001F; reading them as colours would be
   wrong. */
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L

#define DIB_RGB_COLORS 0
/* The colour table holds 16-bit indices into the palette of the device context instead of
   RGBQUADs, so it takes two bytes per entry, and its meaning changes with the selected palette. */
#define DIB_PAL_COLORS 1

/* CreateDIBitmap */
#define CBM_INIT 0x04L

#ifndef RC_INVOKED
/* This linkage block stays open past the layout checks and the printing part, which opens and
   closes a second block inside it. Nested blocks are legal in C++, but the number of opening and
   closing macros has to match. */
QUIV_EXTERN_C_BEGIN

/* dmSize of the three published forms of the wide DEVMODE: 188 (version
   0x320), 212 (0x400) and 220 (0x401). The narrow form is 64 bytes
   shorter: its two name fields hold bytes. */
typedef struct _devicemodeA {
  /* One byte per character and 32 bytes in total, closing null included, so a longer printer name
     is cut and must not serve as the full name when a printer is opened. */
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  /* Size of the public part only. Driver data of dmDriverExtra bytes follows at the record's
     address plus dmSize, so a copy needs the sum: 156 + 100 gives 256 bytes. Copying
     sizeof(DEVMODEA) would lose the driver's part. */
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  /* Printer and display settings share 16 bytes: eight shorts, or two LONGs and two DWORDs.
     Writing dmPosition.x overwrites dmOrientation and dmPaperSize. */
  union {
    struct {
      short dmOrientation;
      short dmPaperSize;
      /* Measured in tenths of a millimetre, so the length of A4 is 2970. A short ends at 32767,
         which limits a length to about 3.27 metres. */
      short dmPaperLength;
      short dmPaperWidth;
      short dmScale;
      short dmCopies;
      short dmDefaultSource;
      /* When DM_YRESOLUTION is set, this is the horizontal resolution in dots per inch and
         dmYResolution the vertical one. */
      short dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEA, *PDEVMODEA, *NPDEVMODEA, *LPDEVMODEA;

/* The narrow and wide forms cannot be copied as one block. Members from dmSpecVersion to dmCollate
   lie 32 bytes later here, and those from dmLogPixels on lie 64 bytes later: 102 becomes 166. Each
   of these two runs has equal types and can move whole, while the names need a character
   conversion. */
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  /* Read this before touching later members, because a caller may pass a shorter form. The private
     driver data starts at this offset, not at sizeof(DEVMODEW), so raising the value without
     moving that data would make the driver read the wrong bytes. */
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      short dmOrientation;
      short dmPaperSize;
      short dmPaperLength;
      short dmPaperWidth;
      short dmScale;
      short dmCopies;
      short dmDefaultSource;
      short dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  /* Begins at offset 188, exactly where the shortest wide form ends. With a dmSize of 188, this
     and the members after it belong to the driver's data or lie beyond the record. */
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  /* Begins at offset 212, the end of the middle form, so the two panning members exist only when
     dmSize is at least 220. */
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *NPDEVMODEW, *LPDEVMODEW;

#ifdef __cplusplus
/* These checks stop the build if a member is added, reordered or given another type. The layout is
   a binary contract with drivers and stored settings, and a shift would otherwise show only as
   wrong values at run time. */
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA layout");
static_assert(sizeof(DEVMODEW) == 220, "DEVMODEW layout");
static_assert(offsetof(DEVMODEA, dmSpecVersion) == 32 && offsetof(DEVMODEA, dmFields) == 40, "DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmOrientation) == 44 && offsetof(DEVMODEA, dmPrintQuality) == 58, "DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmColor) == 60 && offsetof(DEVMODEA, dmCollate) == 68, "DEVMODEA layout");
/* The form name ends at 70 + 32 = 102, and the WORD there brings the next DWORD to 104 without
   padding. */
static_assert(offsetof(DEVMODEA, dmFormName) == 70 && offsetof(DEVMODEA, dmLogPixels) == 102, "DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmBitsPerPel) == 104 && offsetof(DEVMODEA, dmDisplayFrequency) == 120, "DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmICMMethod) == 124 && offsetof(DEVMODEA, dmDitherType) == 136, "DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmPanningHeight) == 152, "DEVMODEA layout");
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmDriverVersion) == 66, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmDriverExtra) == 70, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmFields) == 72 && offsetof(DEVMODEW, dmOrientation) == 76, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78 && offsetof(DEVMODEW, dmPaperLength) == 80, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82 && offsetof(DEVMODEW, dmScale) == 84, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmCopies) == 86 && offsetof(DEVMODEW, dmDefaultSource) == 88, "DEVMODEW layout");
/* The orientation and dmPosition both start at 76, which proves that the printer and display
   halves overlay each other; eight shorts from there end at 92, where dmColor follows. */
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90 && offsetof(DEVMODEW, dmPosition) == 76, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmColor) == 92 && offsetof(DEVMODEW, dmDuplex) == 94, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmYResolution) == 96 && offsetof(DEVMODEW, dmTTOption) == 98, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmCollate) == 100 && offsetof(DEVMODEW, dmFormName) == 102, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166 && offsetof(DEVMODEW, dmBitsPerPel) == 168, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172 && offsetof(DEVMODEW, dmPelsHeight) == 176, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmNup) == 180 && offsetof(DEVMODEW, dmDisplayFrequency) == 184, "DEVMODEW layout");
/* The offset 188 equals the size of the oldest wide form, so this check also guards the boundary
   that a dmSize test relies on. */
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188 && offsetof(DEVMODEW, dmICMIntent) == 192, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmMediaType) == 196 && offsetof(DEVMODEW, dmDitherType) == 200, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmReserved1) == 204 && offsetof(DEVMODEW, dmReserved2) == 208, "DEVMODEW layout");
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212 && offsetof(DEVMODEW, dmPanningHeight) == 216, "DEVMODEW layout");
#endif

/* ---- Printing ---- */
QUIV_EXTERN_C_BEGIN

typedef struct _DOCINFOA {
  /* Set to the size of the structure before the call. With eight-byte pointers that is 40: four
     bytes of padding follow this member and four more follow fwType. */
  int cbSize;
  LPCSTR lpszDocName;
  /* Null sends the job to the port of the device context; a file name here sends the output to
     that file instead. */
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, *LPDOCINFOA;

typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

/* StartDoc, EndDoc, StartPage, EndPage, AbortDoc failures */
#define SP_NOTREPORTED 0x4000
/* StartDoc returns a job number above zero on success, so test for zero or less; comparing with
   SP_ERROR alone misses the other negative codes. */
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

/* Opens the job. StartPage and EndPage then bracket each page, and EndDoc closes the job; AbortDoc
   takes the place of EndDoc when the job is to be dropped. */
WINGDIAPI int WINAPI StartDocA(HDC hdc, const DOCINFOA *lpdi);
WINGDIAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW *lpdi);
WINGDIAPI int WINAPI EndDoc(HDC hdc);
WINGDIAPI int WINAPI StartPage(HDC hdc);
WINGDIAPI int WINAPI EndPage(HDC hdc);
WINGDIAPI int WINAPI AbortDoc(HDC hdc);
/* Changes settings such as paper or orientation between pages, so call it after EndPage and before
   the next StartPage, not within a page. A null result means the change failed. */
WINGDIAPI HDC WINAPI ResetDCA(HDC hdc, const DEVMODEA *lpdm);
WINGDIAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW *lpdm);
/* Called during a print job so that the application can cancel: nonzero continues and zero ends
   the job. Install it with SetAbortProc before StartDoc, so that the whole job is covered. */
typedef BOOL(CALLBACK *ABORTPROC)(HDC hdc, int error);
WINGDIAPI int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc);
WINGDIAPI int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);
/* Unlike Escape, this takes an output size, so the callee can bound what it writes. The buffers
   are typed as character pointers but may hold binary data, with the counts in bytes. */
WINGDIAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

#ifdef UNICODE
typedef DOCINFOW DOCINFO;
typedef LPDOCINFOW LPDOCINFO;
#define StartDoc StartDocW
#define ResetDC ResetDCW
#else
typedef DOCINFOA DOCINFO;
typedef LPDOCINFOA LPDOCINFO;
#define StartDoc StartDocA
#define ResetDC ResetDCA
#endif

/* Closes the inner block of the printing part; the outer one, opened before the device modes,
   continues to the end of the bitmap and blit declarations. */
QUIV_EXTERN_C_END

/* ---- Structures of objects, bitmaps and coordinates ---- */

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  /* Bytes from one row to the next, rounded up to an even number. A row of 17 one-bit pixels needs
     3 bytes but takes 4, so step through rows with this value and not with the width. */
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  /* Points to the pixels when a bitmap is created from this record or belongs to a DIB section.
     For a device-dependent bitmap GetObject leaves it null. */
  LPVOID bmBits;
} BITMAP, *PBITMAP, *NPBITMAP, *LPBITMAP;

/* Blue comes first in memory, while a COLORREF has red in its lowest byte. Casting one to the
   other swaps red and blue, so build the value from the members. */
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

/* Three bytes without padding, so an array matches a row of 24-bit pixels. The row itself is still
   padded to a multiple of four bytes. */
typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE, *PRGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPCOREHEADER {
  /* The first DWORD tells the two header kinds apart: 12 means this one and 40 means
     BITMAPINFOHEADER. Check it first, since width and height are WORDs here and LONGs there. */
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *LPBITMAPCOREHEADER, *PBITMAPCOREHEADER;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  /* A positive height stores the bottom row first and a negative one the top row first. Take the
     absolute value before computing a size, and keep the sign to locate a row. */
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  /* May be zero for BI_RGB, where the size follows from the row length ((width * bits + 31) / 32)
     * 4. Ten pixels of 24 bits give (240 + 31) / 32 = 8, so 32 bytes per row, times the absolute
     height. */
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  /* Zero means the full table for the bit depth: 256 entries at 8 bits and 16 at 4. Resolve zero
     before allocating or locating the pixels. */
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  /* Declared with one entry but used as a variable-length table. For 256 colours allocate 40 + 256
     * 4 = 1064 bytes; sizeof(BITMAPINFO) has room for just one. */
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagBITMAPCOREINFO {
  BITMAPCOREHEADER bmciHeader;
  /* The table entries are three bytes here, not four, so 256 colours need 12 + 768 = 780 bytes,
     and code that steps by RGBQUAD would read shifted colours. */
  RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *LPBITMAPCOREINFO, *PBITMAPCOREINFO;

#pragma pack(push, 2)
/* The two-byte packing puts bfSize at offset 2 and gives 14 bytes in total, as in the file. With
   natural alignment two padding bytes would follow bfType and a direct read of the file would be
   shifted. */
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  /* Counted from the start of the file, not from the end of this header. A 24-bit file without a
     colour table has 14 + 40 = 54 here. */
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  /* The red, green and blue masks in use for 16 and 32 bits per pixel. They end at offset 84, so
     four bytes of padding precede the handle at 88. */
  DWORD dsBitfields[3];
  /* Null when the system allocated the pixel memory itself; otherwise the mapping passed to
     CreateDIBSection, with dsOffset as the start of the pixels in it. */
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  /* Only x carries the pen width; y is ignored. The POINT type still fixes the size of the record
     at 16 bytes. */
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *NPLOGPEN, *LPLOGPEN;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  /* The dash lengths follow in place, elpNumEntries of them. Ask GetObject for the size first,
     because a pen with several dashes needs more than sizeof(EXTLOGPEN). */
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *NPEXTLOGPEN, *LPEXTLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  /* The style decides the meaning: an HS_ number for BS_HATCHED, a bitmap handle for BS_PATTERN, a
     pointer for BS_DIBPATTERNPT. It is pointer-sized for that reason, and a DWORD would cut off
     handles on 64-bit targets. */
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *NPLOGBRUSH, *LPLOGBRUSH;
typedef LOGBRUSH PATTERN, *PPATTERN, *LPPATTERN;

/* Red comes first, the reverse of RGBQUAD, so copying entries into a DIB colour table needs the
   red and blue members exchanged. */
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  /* Must be 0x300 for CreatePalette to accept the record. */
  WORD palVersion;
  WORD palNumEntries;
  /* Holds palNumEntries colours although one is declared; 256 entries take 4 + 1024 = 1028 bytes. */
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *NPLOGPALETTE, *LPLOGPALETTE;

/* Maps a point as x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With eM11 =
   eM22 = 2, eDx = 10 and the rest zero, (3, 4) becomes (16, 8). */
typedef struct tagXFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

#ifdef __cplusplus
/* Four LONGs and two WORDs fill 20 bytes, and the pointer moves up to 24 for alignment. The check
   therefore requires eight-byte pointers, and a 32-bit C++ build stops here. */
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmPlanes) == 16 && offsetof(BITMAP, bmBits) == 24, "BITMAP layout");
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPCOREHEADER) == 12, "bitmap header layout");
static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10, "BITMAPFILEHEADER layout");
static_assert(sizeof(BITMAPINFO) == 44 && sizeof(RGBQUAD) == 4 && sizeof(RGBTRIPLE) == 3, "BITMAPINFO layout");
static_assert(offsetof(DIBSECTION, dsBmih) == 32 && offsetof(DIBSECTION, dsBitfields) == 72, "DIBSECTION layout");
static_assert(offsetof(DIBSECTION, dshSection) == 88 && sizeof(DIBSECTION) == 104, "DIBSECTION layout");
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 16 && offsetof(LOGBRUSH, lbHatch) == 8, "pen and brush layout");
/* The style entries start at 28, not at the end of the record: the size is rounded up to 32 for
   the eight-byte elpHatch, so sizeof is not simply the header plus the entries. */
static_assert(offsetof(EXTLOGPEN, elpHatch) == 16 && offsetof(EXTLOGPEN, elpStyleEntry) == 28, "EXTLOGPEN layout");
static_assert(sizeof(LOGPALETTE) == 8 && sizeof(XFORM) == 24, "palette and transform layout");
#endif

/* ---- Device contexts ---- */

WINGDIAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
WINGDIAPI HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const DEVMODEA *pdm);
WINGDIAPI HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW *pdm);
/* An information context answers queries such as GetDeviceCaps without being meant for drawing. It
   is released with DeleteDC like a full device context. */
WINGDIAPI HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA *pdm);
WINGDIAPI HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW *pdm);
WINGDIAPI BOOL WINAPI DeleteDC(HDC hdc);
WINGDIAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
/* Returns a number that names the saved state, or zero on failure. RestoreDC takes this number, or
   -1 for the latest state, and discards states saved after the one it restores. */
WINGDIAPI int WINAPI SaveDC(HDC hdc);
WINGDIAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
/* Completes batched drawing. Call it before reading or writing the pixels of a DIB section through
   their pointer, because earlier drawing may otherwise still be pending. */
WINGDIAPI BOOL WINAPI GdiFlush(void);

/* ---- Objects ---- */

WINGDIAPI DWORD WINAPI GetObjectType(HGDIOBJ h);
WINGDIAPI int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
/* With a null buffer it returns the size needed, which matters for extended pens. For a DIB
   section the size passed decides the answer: sizeof(BITMAP) yields the short record and
   sizeof(DIBSECTION) the full one. */
WINGDIAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
WINGDIAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
/* Returns the previous object of the same kind. Keep it and select it back before deleting the new
   one, since an object must not be deleted while selected. For a region the result is a complexity
   code instead of a handle. */
WINGDIAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WINGDIAPI HGDIOBJ WINAPI GetStockObject(int i);
WINGDIAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);

/* ---- Colours and modes ---- */

WINGDIAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetBkColor(HDC hdc);
WINGDIAPI int WINAPI SetBkMode(HDC hdc, int mode);
WINGDIAPI int WINAPI GetBkMode(HDC hdc);
WINGDIAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetTextColor(HDC hdc);
WINGDIAPI int WINAPI SetROP2(HDC hdc, int rop2);
WINGDIAPI int WINAPI GetROP2(HDC hdc);
WINGDIAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);
WINGDIAPI int WINAPI GetPolyFillMode(HDC hdc);
WINGDIAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINGDIAPI int WINAPI GetStretchBltMode(HDC hdc);
WINGDIAPI COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetDCBrushColor(HDC hdc);
WINGDIAPI COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetDCPenColor(HDC hdc);
WINGDIAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);

/* ---- Coordinates ---- */

WINGDIAPI int WINAPI SetMapMode(HDC hdc, int iMode);
WINGDIAPI int WINAPI GetMapMode(HDC hdc);
/* The last parameter receives the previous origin and may be null, as in the other setters of this
   group. */
WINGDIAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
WINGDIAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINGDIAPI BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
WINGDIAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
WINGDIAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINGDIAPI BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
WINGDIAPI BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
/* Multiplies the x extent by xn and then divides by dx, and treats y alike with yn and yd. An
   extent of 100 scaled by 3 and 2 becomes 150. */
WINGDIAPI BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int dx, int yn, int yd, LPSIZE lpsz);
WINGDIAPI BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int dx, int yn, int yd, LPSIZE lpsz);
/* Converts c points in place through the current mapping, so keep a copy if the device coordinates
   are needed later. LPtoDP is the reverse. */
WINGDIAPI BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
WINGDIAPI BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
WINGDIAPI int WINAPI SetGraphicsMode(HDC hdc, int iMode);
WINGDIAPI int WINAPI GetGraphicsMode(HDC hdc);
WINGDIAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM *lpxf);
WINGDIAPI BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf);
WINGDIAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM *lpxf, DWORD mode);
/* The result applies lpxf1 first and lpxf2 second, so exchanging the two inputs generally gives
   another transform. */
WINGDIAPI BOOL WINAPI CombineTransform(LPXFORM lpxfOut, const XFORM *lpxf1, const XFORM *lpxf2);

/* ---- Bitmaps ---- */

WINGDIAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *lpBits);
WINGDIAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP *pbm);
/* Takes its format from the bitmap selected in hdc. A new memory device context holds a monochrome
   bitmap, so pass the original device context to get colour. */
WINGDIAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
/* The bits and pbmi are used only when flInit contains CBM_INIT; otherwise the contents of the new
   bitmap are undefined. */
WINGDIAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                                        const BITMAPINFO *pbmi, UINT iUsage);
/* Creates a bitmap whose pixels the caller can reach through ppvBits. Without a section handle the
   memory belongs to the bitmap and goes away with DeleteObject, so the pointer must not outlive
   it. */
WINGDIAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *pbmi, UINT usage, void **ppvBits, HANDLE hSection,
                                          DWORD offset);
WINGDIAPI LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
WINGDIAPI LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void *pvBits);
WINGDIAPI BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz);
WINGDIAPI BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
/* Works on the DIB section selected into hdc, so select the bitmap before the call. */
WINGDIAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq);
WINGDIAPI UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD *prgbq);
/* With null bits it fills in the header instead of copying rows, so biSize must be set beforehand.
   The bitmap must not be selected into a device context during the call. lpbmi needs room for a
   colour table at 8 bits or fewer. */
WINGDIAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
WINGDIAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void *lpBits, const BITMAPINFO *lpbmi,
                               UINT ColorUse);
WINGDIAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                                       UINT cLines, const void *lpvBits, const BITMAPINFO *lpbmi, UINT ColorUse);
/* Source and destination sizes of opposite sign mirror the image along that axis, so a sign error
   shows as a flipped picture rather than as a failure. */
WINGDIAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                                   int SrcHeight, const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop);

/* ---- Pens, brushes and palettes ---- */

WINGDIAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINGDIAPI HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen);
WINGDIAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH *plbrush, DWORD cStyle, const DWORD *pstyle);
WINGDIAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINGDIAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
WINGDIAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
WINGDIAPI HBRUSH WINAPI CreateDIBPatternBrush(HGLOBAL h, UINT iUsage);
/* Expects a packed DIB: the header, the colour table and the pixels in one contiguous block. The
   pixels are found by skipping the table, so a gap before them would shift the pattern. */
WINGDIAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void *lpPackedDIB, UINT iUsage);
WINGDIAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush);
WINGDIAPI BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);
WINGDIAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal);
WINGDIAPI HPALETTE WINAPI CreateHalftonePalette(HDC hdc);
/* Palettes go through this call and not through SelectObject. The selection changes nothing on the
   device until RealizePalette maps the entries. */
WINGDIAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
WINGDIAPI UINT WINAPI RealizePalette(HDC hdc);
/* With a null buffer it returns the number of entries in the palette, which gives the size for a
   second call. */
WINGDIAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WINGDIAPI UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY *pPalEntries);
WINGDIAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color);
WINGDIAPI BOOL WINAPI UpdateColors(HDC hdc);
WINGDIAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WINGDIAPI UINT WINAPI GetSystemPaletteUse(HDC hdc);

/* ---- Pixels and blits ---- */

WINGDIAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
/* Sets the nearest available colour but does not report it, which saves the work that SetPixel
   does to return the colour. */
WINGDIAPI BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
WINGDIAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
WINGDIAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
WINGDIAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
WINGDIAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                                 int wSrc, int hSrc, DWORD rop);
/* Expects a code from MAKEROP4 and a monochrome mask. A plain code such as SRCCOPY has a zero top
   byte, which is the table for black where the mask is 0. */
WINGDIAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                              HBITMAP hbmMask, int xMask, int yMask, DWORD rop);

#ifdef UNICODE
/* These macros replace the bare word wherever it appears afterwards, so a class member called
   GetObject also becomes GetObjectW. Files that disagree on UNICODE then disagree on the member's
   name. */
#define CreateDC CreateDCW
#define CreateIC CreateICW
#define GetObject GetObjectW
#else
#define CreateDC CreateDCA
#define CreateIC CreateICA
#define GetObject GetObjectA
#endif

/* Implemented by the spooler (the printer's driver answers). */
WINBASEAPI int WINAPI DeviceCapabilitiesA(LPCSTR pDevice, LPCSTR pPort, WORD fwCapability, LPSTR pOutput,
                                          const DEVMODEA *pDevMode);
/* The output is typed as a string, but many queries write WORDs, POINTs or LONGs there, so cast
   the buffer and size it for the query. */
WINBASEAPI int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW *pDevMode);

#ifdef UNICODE
typedef DEVMODEW DEVMODE;
typedef PDEVMODEW PDEVMODE;
typedef NPDEVMODEW NPDEVMODE;
typedef LPDEVMODEW LPDEVMODE;
#define DeviceCapabilities DeviceCapabilitiesW
#else
typedef DEVMODEA DEVMODE;
typedef PDEVMODEA PDEVMODE;
typedef NPDEVMODEA NPDEVMODE;
typedef LPDEVMODEA LPDEVMODE;
#define DeviceCapabilities DeviceCapabilitiesA
#endif

/* Closes the block opened before the device modes; the region and font parts below open their own. */
QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
/* ------------------------------------------------------------------------
   Regions, clipping, lines, shapes and paths
   ------------------------------------------------------------------------ */

/* CombineRgn and ExtSelectClipRgn modes */
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RGN_MIN RGN_AND
#define RGN_MAX RGN_COPY

#define RDH_RECTANGLES 1

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  /* Byte size of the rectangles, nCount times the 16 bytes of a RECT; the header is not part of
     it. */
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  /* The RECTs start here at offset 32, so three of them need 32 + 48 = 80 bytes. sizeof(RGNDATA)
     is 36 because the single char is padded to four bytes, so add to the header's size instead. */
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

#ifdef __cplusplus
static_assert(sizeof(RGNDATAHEADER) == 32 && sizeof(RGNDATA) == 36, "region data layout");
#endif

/* Regions */
WINGDIAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
WINGDIAPI HRGN WINAPI CreateRectRgnIndirect(const RECT *lprect);
WINGDIAPI HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
WINGDIAPI HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
WINGDIAPI HRGN WINAPI CreateEllipticRgnIndirect(const RECT *lprect);
WINGDIAPI HRGN WINAPI CreatePolygonRgn(const POINT *pptl, int cPoint, int iMode);
/* The array pc holds the point count of each polygon, and pptl the points of one polygon straight
   after another, so the counts must add up to the points supplied. */
WINGDIAPI HRGN WINAPI CreatePolyPolygonRgn(const POINT *pptl, const INT *pc, int cPoly, int iMode);
WINGDIAPI HRGN WINAPI ExtCreateRegion(const XFORM *lpx, DWORD nCount, const RGNDATA *lpData);
/* The destination must already be a valid region, for instance an empty one from CreateRectRgn;
   its old content is replaced. It may be one of the sources. RGN_DIFF removes the second source
   from the first, and RGN_COPY ignores the second. */
WINGDIAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
/* A null buffer returns the bytes needed. Call once for the size, allocate, set nCount to it and
   call again. */
WINGDIAPI DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
WINGDIAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
WINGDIAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
WINGDIAPI BOOL WINAPI RectInRegion(HRGN hrgn, const RECT *lprect);
WINGDIAPI BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
WINGDIAPI int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
WINGDIAPI BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
WINGDIAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
WINGDIAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
WINGDIAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
WINGDIAPI BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn);

/* Clipping */
WINGDIAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
/* Works on a copy, so the caller still owns hrgn and may delete it. A null region is accepted with
   RGN_COPY and removes the clipping. */
WINGDIAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
WINGDIAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
WINGDIAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
/* Copies into a region the caller has already created. The result 1 means a clip region exists, 0
   that there is none, and -1 failure, so a plain test for nonzero would confuse success with
   error. */
WINGDIAPI int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
WINGDIAPI BOOL WINAPI SelectClipPath(HDC hdc, int mode);
WINGDIAPI BOOL WINAPI PtVisible(HDC hdc, int x, int y);
WINGDIAPI BOOL WINAPI RectVisible(HDC hdc, const RECT *lprect);

/* Lines and curves */
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

WINGDIAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
/* Draws up to the end point but leaves that pixel out, then makes it the current position. Joined
   segments therefore do not draw the shared pixel twice. */
WINGDIAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINGDIAPI BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt);
/* Starts at the current position and moves it to the last point, while Polyline neither uses nor
   changes it. */
WINGDIAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT *apt, DWORD cpt);
WINGDIAPI BOOL WINAPI PolyPolyline(HDC hdc, const POINT *apt, const DWORD *asz, DWORD csz);
/* Needs 3n + 1 points for n curves: 7 points draw two. PolyBezierTo takes the start from the
   current position and needs 3n. */
WINGDIAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT *apt, DWORD cpt);
WINGDIAPI BOOL WINAPI PolyBezierTo(HDC hdc, const POINT *apt, DWORD cpt);
/* The first four coordinates bound the ellipse, and the last two points give the rays from its
   centre where the arc starts and ends; they need not lie on the curve. The arc direction decides
   which side is drawn. */
WINGDIAPI BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
WINGDIAPI BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
WINGDIAPI int WINAPI SetArcDirection(HDC hdc, int dir);
WINGDIAPI int WINAPI GetArcDirection(HDC hdc);

/* Filled shapes */
WINGDIAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
WINGDIAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
WINGDIAPI BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
/* Joins the last point to the first by itself, so the first point need not be repeated. */
WINGDIAPI BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt);
WINGDIAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT *apt, const INT *asz, int csz);

/* Paths */
#define PT_CLOSEFIGURE 0x01
/* Point types can carry PT_CLOSEFIGURE as an extra bit, so 0x03 is a line that closes its figure.
   Clear that bit before comparing. */
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
/* The value is PT_LINETO and PT_BEZIERTO combined, so test for equality; a bit test for a line
   would also match a move. */
#define PT_MOVETO 0x06

/* Starts recording: drawing calls up to EndPath add to the path instead of the surface. Filling,
   stroking and conversion to a region need the path to be closed with EndPath first. */
WINGDIAPI BOOL WINAPI BeginPath(HDC hdc);
WINGDIAPI BOOL WINAPI EndPath(HDC hdc);
WINGDIAPI BOOL WINAPI AbortPath(HDC hdc);
WINGDIAPI BOOL WINAPI CloseFigure(HDC hdc);
WINGDIAPI BOOL WINAPI FillPath(HDC hdc);
WINGDIAPI BOOL WINAPI StrokePath(HDC hdc);
/* Fills and outlines in one call. Since FillPath and StrokePath discard the path, calling them in
   turn would leave the second one nothing to draw. */
WINGDIAPI BOOL WINAPI StrokeAndFillPath(HDC hdc);
WINGDIAPI BOOL WINAPI WidenPath(HDC hdc);
WINGDIAPI BOOL WINAPI FlattenPath(HDC hdc);
/* Uses up the path and returns a new region that the caller must delete. */
WINGDIAPI HRGN WINAPI PathToRegion(HDC hdc);
/* With cpt set to zero it returns the number of points and leaves the arrays alone. The two arrays
   run in parallel, one type byte per point. */
WINGDIAPI int WINAPI GetPath(HDC hdc, LPPOINT apt, LPBYTE aj, int cpt);
WINGDIAPI BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, FLOAT *old);
WINGDIAPI BOOL WINAPI GetMiterLimit(HDC hdc, FLOAT *plimit);

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */

/* ------------------------------------------------------------------------
   Fonts and text
   ------------------------------------------------------------------------ */

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

/* lfWeight */
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT FW_EXTRALIGHT
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR FW_NORMAL
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD FW_SEMIBOLD
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD FW_EXTRABOLD
#define FW_HEAVY 900
#define FW_BLACK FW_HEAVY

/* lfCharSet */
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

/* lfOutPrecision */
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define OUT_SCREEN_OUTLINE_PRECIS 9
#define OUT_PS_ONLY_PRECIS 10

/* lfClipPrecision */
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define CLIP_MASK 0xf
#define CLIP_LH_ANGLES (1 << 4)
#define CLIP_TT_ALWAYS (2 << 4)
#define CLIP_EMBEDDED (8 << 4)

/* lfQuality */
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

/* lfPitchAndFamily */
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define MONO_FONT 8
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)

/* tmPitchAndFamily: TMPF_FIXED_PITCH set means a variable pitch */
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

/* ntmFlags */
#define NTM_ITALIC 0x00000001
#define NTM_BOLD 0x00000020
#define NTM_REGULAR 0x00000040

/* The FontType of an enumeration callback */
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

/* SetTextAlign */
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)
#define VTA_BASELINE TA_BASELINE
#define VTA_LEFT TA_BOTTOM
#define VTA_RIGHT TA_TOP
#define VTA_CENTER TA_CENTER
#define VTA_BOTTOM TA_RIGHT
#define VTA_TOP TA_LEFT

/* ExtTextOut */
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_NUMERICSLOCAL 0x0400
#define ETO_NUMERICSLATIN 0x0800
#define ETO_IGNORELANGUAGE 0x1000
#define ETO_PDY 0x2000

/* GetGlyphOutline */
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
#define GGO_GRAY2_BITMAP 4
#define GGO_GRAY4_BITMAP 5
#define GGO_GRAY8_BITMAP 6
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100
#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3

/* GetGlyphIndices */
#define GGI_MARK_NONEXISTING_GLYPHS 0x0001

/* AddFontResourceEx */
#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

typedef struct tagLOGFONTA {
  /* A negative value asks for a character height without internal leading, a positive one for the
     full cell height. Ten points at 96 dpi give -(10 * 96 / 72), about -13. */
  LONG lfHeight;
  LONG lfWidth;
  /* In tenths of a degree, counterclockwise, so text running straight up has 900. */
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  /* Holds 31 characters and a null. The five LONGs and eight BYTEs before it make 28 bytes, so the
     record has 60 bytes here and 92 in the wide form. */
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *NPLOGFONTA, *LPLOGFONTA;

typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *NPLOGFONTW, *LPLOGFONTW;

typedef struct tagENUMLOGFONTA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
} ENUMLOGFONTA, *LPENUMLOGFONTA;

typedef struct tagENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
} ENUMLOGFONTW, *LPENUMLOGFONTW;

/* Begins with the members of ENUMLOGFONTA in the same order, which itself begins with a LOGFONTA.
   A callback typed for the plain LOGFONT can therefore cast its pointer to reach the names, if the
   enumeration passed this form. */
typedef struct tagENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
} ENUMLOGFONTEXA, *LPENUMLOGFONTEXA;

typedef struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;

typedef struct tagTEXTMETRICA {
  /* The sum of ascent and descent. Subtract tmInternalLeading to get the character height that a
     negative lfHeight asks for. */
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *NPTEXTMETRICA, *LPTEXTMETRICA;

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  /* These four are two bytes wide here and one byte in TEXTMETRICA, so the members after them lie
     four bytes later and the two records cannot be cast to each other. */
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *NPTEXTMETRICW, *LPTEXTMETRICW;

typedef struct tagNEWTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  /* The members before this repeat TEXTMETRICA, so the record can be read through a pointer to
     that type. This DWORD starts at 56, after three padding bytes. */
  DWORD ntmFlags;
  /* This and the next two members are in the font's design units, not in logical units; scale them
     by the requested size over this em size. */
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICA, *PNEWTEXTMETRICA, *NPNEWTEXTMETRICA, *LPNEWTEXTMETRICA;

typedef struct tagNEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICW, *PNEWTEXTMETRICW, *NPNEWTEXTMETRICW, *LPNEWTEXTMETRICW;

typedef struct tagFONTSIGNATURE {
  /* One bit per supported Unicode range, 128 in all; fsCsb has 64 bits for code pages. Bit n is
     found in element n / 32, so range 70 is bit 6 of element 2. */
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE, *PFONTSIGNATURE, *LPFONTSIGNATURE;

typedef struct tagNEWTEXTMETRICEXA {
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXA;

typedef struct tagNEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;

typedef struct _ABC {
  /* The spaces before and after the glyph may be negative, for an overhang. The advance is the sum
     of all three: -1 + 8 + 2 moves 9 units, while the ink is 8 wide. */
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *PABC, *NPABC, *LPABC;

/* The number is value + fract / 65536. For -0.5 value is -1 and fract is 0x8000, because the
   fraction is added and never negative. */
typedef struct _FIXED {
  WORD fract;
  short value;
} FIXED;

/* There is no default matrix: for the identity set the value of eM11 and eM22 to 1 and the rest to
   zero. A zeroed record would collapse the glyph. */
typedef struct _MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
} MAT2, *LPMAT2;

typedef struct _GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  /* The upper left corner of the black box relative to the glyph origin, with y upwards from the
     baseline. To draw at baseline y in a system that grows downwards, subtract this y. */
  POINT gmptGlyphOrigin;
  short gmCellIncX;
  short gmCellIncY;
} GLYPHMETRICS, *LPGLYPHMETRICS;

typedef struct tagPOINTFX {
  FIXED x;
  FIXED y;
} POINTFX, *LPPOINTFX;

/* A run of cpfx points, of which one is declared. The next curve starts 4 + cpfx * 8 bytes further
   on, so three points take 28 bytes; stepping by sizeof would fit only a single point. */
typedef struct tagTTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
} TTPOLYCURVE, *LPTTPOLYCURVE;

typedef struct tagTTPOLYGONHEADER {
  /* Size of the whole contour, this header and its curves included. Curves follow at 16 bytes, and
     the next contour starts cb bytes from here, so the walk stops at this limit and not at a
     marker. */
  DWORD cb;
  DWORD dwType;
  POINTFX pfxStart;
} TTPOLYGONHEADER, *LPTTPOLYGONHEADER;

typedef struct tagKERNINGPAIR {
  WORD wFirst;
  WORD wSecond;
  int iKernAmount;
} KERNINGPAIR, *LPKERNINGPAIR;

/* Ten single bytes without alignment needs, which is why it can stand at an odd offset in the
   outline metrics. */
typedef struct tagPANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
} PANOSE, *LPPANOSE;

/* The otmp* members hold offsets from the start of the structure to the
   names that follow it, as GDI fills them. */
typedef struct _OUTLINETEXTMETRICA {
  UINT otmSize;
  TEXTMETRICA otmTextMetrics;
  /* Sits at 4 + 56 = 60 and pushes the ten PANOSE bytes to 61 to 70. In the wide form the same
     bytes are at 64 and 65, so dropping this member would break both layout checks. */
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  /* Add the value to the address of the record, as bytes, to get the string; dereferencing it as a
     pointer would read a meaningless address. */
  PSTR otmpFamilyName;
  PSTR otmpFaceName;
  PSTR otmpStyleName;
  PSTR otmpFullName;
} OUTLINETEXTMETRICA, *POUTLINETEXTMETRICA, *NPOUTLINETEXTMETRICA, *LPOUTLINETEXTMETRICA;

typedef struct _OUTLINETEXTMETRICW {
  UINT otmSize;
  TEXTMETRICW otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  /* The offset counts bytes here too. Add it to a BYTE pointer and cast the sum to a WCHAR
     pointer; adding to a WCHAR pointer would go twice as far. */
  PSTR otmpFamilyName;
  PSTR otmpFaceName;
  PSTR otmpStyleName;
  PSTR otmpFullName;
} OUTLINETEXTMETRICW, *POUTLINETEXTMETRICW, *NPOUTLINETEXTMETRICW, *LPOUTLINETEXTMETRICW;

#ifdef __cplusplus
static_assert(sizeof(LOGFONTA) == 60 && sizeof(LOGFONTW) == 92, "LOGFONT layout");
static_assert(sizeof(ENUMLOGFONTW) == 284 && sizeof(ENUMLOGFONTEXW) == 348 && sizeof(ENUMLOGFONTEXA) == 188,
              "ENUMLOGFONT layout");
static_assert(sizeof(TEXTMETRICA) == 56 && sizeof(TEXTMETRICW) == 60, "TEXTMETRIC layout");
static_assert(sizeof(NEWTEXTMETRICA) == 72 && sizeof(NEWTEXTMETRICW) == 76 && sizeof(NEWTEXTMETRICEXW) == 100,
              "NEWTEXTMETRIC layout");
static_assert(sizeof(GLYPHMETRICS) == 20 && sizeof(MAT2) == 16 && sizeof(TTPOLYGONHEADER) == 16 && sizeof(TTPOLYCURVE) == 12,
              "glyph layout");
/* Both forms have the names at 200 by different routes: the wide members end exactly there, while
   the narrow ones end at 196 and need four bytes of padding. */
static_assert(offsetof(OUTLINETEXTMETRICW, otmPanoseNumber) == 65 && offsetof(OUTLINETEXTMETRICW, otmpFamilyName) == 200,
              "OUTLINETEXTMETRICW layout");
static_assert(offsetof(OUTLINETEXTMETRICA, otmPanoseNumber) == 61 && offsetof(OUTLINETEXTMETRICA, otmpFamilyName) == 200,
              "OUTLINETEXTMETRICA layout");
#endif

/* Called once per font; returning zero ends the enumeration, and the enumerating call passes on
   the last result. The DWORD is the font type, which tells whether the metrics pointer may be cast
   to the NEWTEXTMETRIC form used for TrueType fonts. */
typedef int(CALLBACK *FONTENUMPROCA)(const LOGFONTA *, const TEXTMETRICA *, DWORD, LPARAM);
typedef int(CALLBACK *FONTENUMPROCW)(const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM);
typedef FONTENUMPROCA OLDFONTENUMPROCA;
typedef FONTENUMPROCW OLDFONTENUMPROCW;

/* ---- Font objects ---- */

WINGDIAPI HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                                   DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                                   DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
/* The parameters follow the order of the LOGFONTW members, so the record and the call can be
   compared item by item. */
WINGDIAPI HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                                   DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                                   DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName);
WINGDIAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA *lplf);
WINGDIAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf);

/* ---- Text metrics ---- */

WINGDIAPI BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
WINGDIAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
WINGDIAPI int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);
WINGDIAPI int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
WINGDIAPI int WINAPI GetTextCharset(HDC hdc);
WINGDIAPI int WINAPI GetTextCharsetInfo(HDC hdc, LPFONTSIGNATURE lpSig, DWORD dwFlags);
/* The table tag is packed with its first letter in the low byte: cmap is 0x70616D63. Zero reads
   from the start of the font file. Failure is GDI_ERROR, not zero, and font data itself is in
   big-endian order. */
WINGDIAPI DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer);
WINGDIAPI DWORD WINAPI GetKerningPairsA(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair);
WINGDIAPI DWORD WINAPI GetKerningPairsW(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair);
WINGDIAPI BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
WINGDIAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
WINGDIAPI BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
WINGDIAPI BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz);
WINGDIAPI BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                                            LPSIZE lpSize);
/* Each lpnDx entry is the width from the start of the text to the end of that character, not the
   character's own width. lpnFit receives how many characters fit into nMaxExtent. */
WINGDIAPI BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                                            LPSIZE lpSize);
/* Both ends of the range count, so the buffer needs iLast - iFirst + 1 entries: 26 for A to Z. */
WINGDIAPI BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
WINGDIAPI BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
WINGDIAPI BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
WINGDIAPI BOOL WINAPI GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
WINGDIAPI BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
WINGDIAPI BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
WINGDIAPI UINT WINAPI GetOutlineTextMetricsA(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICA potm);
/* A null buffer returns the full size, names included. Allocate that much, since sizeof covers the
   fixed part only. */
WINGDIAPI UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICW potm);
WINGDIAPI DWORD WINAPI GetGlyphOutlineA(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                                        const MAT2 *lpmat2);
/* Call with a null buffer for the size, then again for the data. A blank such as the space can
   need zero bytes, so zero is not a failure; failure is GDI_ERROR. Bitmap rows are padded to four
   bytes. */
WINGDIAPI DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                                        const MAT2 *lpmat2);
WINGDIAPI DWORD WINAPI GetGlyphIndicesA(HDC hdc, LPCSTR lpstr, int c, LPWORD pgi, DWORD fl);
/* With GGI_MARK_NONEXISTING_GLYPHS a character the font lacks yields 0xFFFF; without the flag it
   yields the font's default glyph, which cannot be told from a real match. */
WINGDIAPI DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, LPWORD pgi, DWORD fl);

/* ---- Drawing text ---- */

WINGDIAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
WINGDIAPI UINT WINAPI GetTextAlign(HDC hdc);
WINGDIAPI int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
WINGDIAPI int WINAPI GetTextCharacterExtra(HDC hdc);
WINGDIAPI BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
WINGDIAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
WINGDIAPI BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCSTR lpString, UINT c,
                                  const INT *lpDx);
/* The array lpDx gives the distance from one character origin to the next, c entries long. With
   ETO_PDY it holds pairs of x and y distances, so it needs twice as many; a single-length array
   would be read past its end. */
WINGDIAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCWSTR lpString, UINT c,
                                  const INT *lpDx);

/* ---- Font enumeration and font resources ---- */

WINGDIAPI int WINAPI EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
WINGDIAPI int WINAPI EnumFontsW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);
WINGDIAPI int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
WINGDIAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);
WINGDIAPI int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD dwFlags);
/* The character set and face name of the record choose what is listed: DEFAULT_CHARSET with an
   empty name covers the fonts in every character set they support. */
WINGDIAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags);
WINGDIAPI int WINAPI AddFontResourceA(LPCSTR lpFileName);
WINGDIAPI int WINAPI AddFontResourceW(LPCWSTR lpFileName);
WINGDIAPI int WINAPI AddFontResourceExA(LPCSTR name, DWORD fl, PVOID res);
/* A font added with FR_PRIVATE is visible to this process only. Remove it with
   RemoveFontResourceEx and the same flags, or the removal does not find it. */
WINGDIAPI int WINAPI AddFontResourceExW(LPCWSTR name, DWORD fl, PVOID res);
WINGDIAPI BOOL WINAPI RemoveFontResourceA(LPCSTR lpFileName);
WINGDIAPI BOOL WINAPI RemoveFontResourceW(LPCWSTR lpFileName);
WINGDIAPI BOOL WINAPI RemoveFontResourceExA(LPCSTR name, DWORD fl, PVOID pdv);
WINGDIAPI BOOL WINAPI RemoveFontResourceExW(LPCWSTR name, DWORD fl, PVOID pdv);
WINGDIAPI BOOL WINAPI CreateScalableFontResourceA(DWORD fdwHidden, LPCSTR lpszFont, LPCSTR lpszFile, LPCSTR lpszPath);
WINGDIAPI BOOL WINAPI CreateScalableFontResourceW(DWORD fdwHidden, LPCWSTR lpszFont, LPCWSTR lpszFile, LPCWSTR lpszPath);

#ifdef UNICODE
/* The unsuffixed types and the function macros below switch together, so a LOGFONT always fits
   CreateFontIndirect. Mixing an unsuffixed record with a suffixed function breaks when the setting
   changes. */
typedef LOGFONTW LOGFONT;
typedef PLOGFONTW PLOGFONT;
typedef LPLOGFONTW LPLOGFONT;
typedef ENUMLOGFONTW ENUMLOGFONT;
typedef LPENUMLOGFONTW LPENUMLOGFONT;
typedef ENUMLOGFONTEXW ENUMLOGFONTEX;
typedef LPENUMLOGFONTEXW LPENUMLOGFONTEX;
typedef TEXTMETRICW TEXTMETRIC;
typedef PTEXTMETRICW PTEXTMETRIC;
typedef LPTEXTMETRICW LPTEXTMETRIC;
typedef NEWTEXTMETRICW NEWTEXTMETRIC;
typedef NEWTEXTMETRICEXW NEWTEXTMETRICEX;
typedef OUTLINETEXTMETRICW OUTLINETEXTMETRIC;
typedef LPOUTLINETEXTMETRICW LPOUTLINETEXTMETRIC;
typedef FONTENUMPROCW FONTENUMPROC;
typedef OLDFONTENUMPROCW OLDFONTENUMPROC;
#define CreateFont CreateFontW
#define CreateFontIndirect CreateFontIndirectW
#define GetTextMetrics GetTextMetricsW
#define GetTextFace GetTextFaceW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextExtentPoint GetTextExtentPointW
#define GetTextExtentExPoint GetTextExtentExPointW
#define GetCharWidth32 GetCharWidth32W
#define GetCharWidth GetCharWidthW
#define GetCharABCWidths GetCharABCWidthsW
#define GetOutlineTextMetrics GetOutlineTextMetricsW
#define GetGlyphOutline GetGlyphOutlineW
#define GetKerningPairs GetKerningPairsW
#define GetGlyphIndices GetGlyphIndicesW
#define TextOut TextOutW
#define ExtTextOut ExtTextOutW
#define EnumFonts EnumFontsW
#define EnumFontFamilies EnumFontFamiliesW
#define EnumFontFamiliesEx EnumFontFamiliesExW
#define AddFontResource AddFontResourceW
#define AddFontResourceEx AddFontResourceExW
#define RemoveFontResource RemoveFontResourceW
#define RemoveFontResourceEx RemoveFontResourceExW
#define CreateScalableFontResource CreateScalableFontResourceW
#else
typedef LOGFONTA LOGFONT;
typedef PLOGFONTA PLOGFONT;
typedef LPLOGFONTA LPLOGFONT;
typedef ENUMLOGFONTA ENUMLOGFONT;
typedef LPENUMLOGFONTA LPENUMLOGFONT;
typedef ENUMLOGFONTEXA ENUMLOGFONTEX;
typedef LPENUMLOGFONTEXA LPENUMLOGFONTEX;
typedef TEXTMETRICA TEXTMETRIC;
typedef PTEXTMETRICA PTEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;
typedef NEWTEXTMETRICA NEWTEXTMETRIC;
typedef NEWTEXTMETRICEXA NEWTEXTMETRICEX;
typedef OUTLINETEXTMETRICA OUTLINETEXTMETRIC;
typedef LPOUTLINETEXTMETRICA LPOUTLINETEXTMETRIC;
typedef FONTENUMPROCA FONTENUMPROC;
typedef OLDFONTENUMPROCA OLDFONTENUMPROC;
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetTextMetrics GetTextMetricsA
#define GetTextFace GetTextFaceA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPointA
#define GetTextExtentExPoint GetTextExtentExPointA
#define GetCharWidth32 GetCharWidth32A
#define GetCharWidth GetCharWidthA
#define GetCharABCWidths GetCharABCWidthsA
#define GetOutlineTextMetrics GetOutlineTextMetricsA
#define GetGlyphOutline GetGlyphOutlineA
#define GetKerningPairs GetKerningPairsA
#define GetGlyphIndices GetGlyphIndicesA
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA
#define EnumFonts EnumFontsA
#define EnumFontFamilies EnumFontFamiliesA
#define EnumFontFamiliesEx EnumFontFamiliesExA
#define AddFontResource AddFontResourceA
#define AddFontResourceEx AddFontResourceExA
#define RemoveFontResource RemoveFontResourceA
#define RemoveFontResourceEx RemoveFontResourceExA
#define CreateScalableFontResource CreateScalableFontResourceA
#endif

/* Closes the block opened before LOGFONTA. It stays inside the RC_INVOKED guard, so the resource
   compiler sees neither end of the block. */
QUIV_EXTERN_C_END
#endif /* RC_INVOKED */

#endif
