/*
 * Declares the slice of the Win32 programming interface that a ported program compiles against;
 * apart from one inline wrapper it holds no code. The integer types are fixed at the widths
 * Windows uses, because long has 64 bits on this platform and the structures must keep their
 * layouts. Control starts in WinMain, which registers a class with a WNDPROC, creates a window and
 * runs a message loop that hands MSG records back to that procedure. Drawing goes through an HDC
 * into which bitmaps, fonts and brushes are selected. The macros at the end map the plain names to
 * the A functions declared before them.
 */
#pragma once
// Win32 USER, GDI and KERNEL as the programs call them, on this 64-bit Linux platform.
// Narrow-character (A) functions; the plain names are macros for them, as on Windows, so a class
// member called MessageBox or TextOut is renamed the same way in every unit that includes this.
// Handles are opaque: a handle that does not name a live object gets the failure result that
// Windows gives (NULL, FALSE, 0, CLR_INVALID, HFILE_ERROR) and is never dereferenced.

#include <cstddef>
#include <cstdint>
#include <cstdlib> // srand, rand: the runtime of these programs is ours

#define WINAPI
#define CALLBACK
#define APIENTRY
#define PASCAL
#define FAR
#define NEAR
#define CONST const

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---- Basic types -------------------------------------------------------------------------------

typedef int BOOL;
typedef unsigned char BYTE;
typedef std::uint16_t WORD;
// A fixed 32 bits rather than unsigned long, which has 64 bits here and would shift the fields
// that follow it in the structures below.
typedef std::uint32_t DWORD;
// Signed 32 bits for the same reason as DWORD.
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
// Wide enough for a pointer, so handles and addresses survive a trip through an integer.
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
// Carries pointers in some messages (WM_CREATE passes a CREATESTRUCT), so storing one in a LONG or
// int loses its upper half.
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed, so that codes with the top bit set are negative; FAILED relies on this.
typedef LONG HRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef int HFILE;

// As a void pointer it accepts the other handle types implicitly; in C++ the way back, such as
// HGDIOBJ to HBITMAP, needs a cast.
typedef void* HANDLE;
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
// Gives each handle type its own struct tag (HDC becomes a pointer to HDC__), so passing an HDC
// where an HWND is expected fails to compile.
#define WIN32_DECLARE_HANDLE(name)                                                                 \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    typedef struct name##__* name
WIN32_DECLARE_HANDLE(HWND);
WIN32_DECLARE_HANDLE(HDC);
WIN32_DECLARE_HANDLE(HBITMAP);
WIN32_DECLARE_HANDLE(HFONT);
WIN32_DECLARE_HANDLE(HBRUSH);
WIN32_DECLARE_HANDLE(HINSTANCE);
WIN32_DECLARE_HANDLE(HICON);
WIN32_DECLARE_HANDLE(HMENU);
WIN32_DECLARE_HANDLE(HRSRC);
#undef WIN32_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
// The same type as HICON, so the compiler does not notice when a cursor is passed for an icon.
typedef HICON HCURSOR;

// ---- Structures --------------------------------------------------------------------------------

struct RECT {
    // right and bottom lie just outside the rectangle: left 10 and right 30 cover columns 10 to
    // 29, a width of 20.
    LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x, y;
};
typedef POINT* LPPOINT;

struct SIZE {
    LONG cx, cy;
};
typedef SIZE* LPSIZE;

// The first four fields are the arguments of a WNDPROC, in the same order.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// lpszClassName is the key that ties a later CreateWindowExA call to lpfnWndProc.
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
typedef WNDCLASSA WNDCLASS;

// Filled in by BeginPaint; the same structure has to go back to EndPaint.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// 32 bytes here (the pointer is 8-byte aligned); the first 24 are the fields before bmBits.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, which can be more than the pixels of a row need.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    // The fields above end at 4 * 4 + 2 * 2 = 20, so 4 bytes of padding come before this pointer.
    LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;

// Counts the terminating zero, so a face name has at most 31 characters.
#define LF_FACESIZE 32
struct LOGFONTA {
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
    // Pitch in the low bits and family in the high four: FF_MODERN | FIXED_PITCH is 0x31.
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONTA;

#pragma pack(push, 2)
// The 2-byte packing keeps bfSize at offset 2, giving 2 + 4 + 2 + 2 + 4 = 14 bytes; with natural
// alignment it would move to offset 4 and the structure would grow to 16, out of step with the
// file.
struct BITMAPFILEHEADER { // 14 bytes, as stored at the start of a BMP file
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    // Counted from the start of the file: with a 40-byte info header and 256 colours directly
    // before the pixels it is 14 + 40 + 1024 = 1078.
    DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive when rows are stored bottom-up, negative when top-down, so take the absolute value
    // for a size. Uncompressed rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes,
    // stored as 16.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero stands for the full table of the bit depth, 256 entries at 8 bits, not for an absent
    // one.
    DWORD biClrUsed;
    DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

// Blue comes first here and red first in PALETTEENTRY, so convert between them field by field; a
// memory copy swaps the two.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// sizeof counts a single colour (44 bytes); a 256-colour table needs 40 + 256 * 4 = 1064 bytes
// allocated.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1]; // the table runs on past the structure
};
typedef BITMAPINFO* LPBITMAPINFO;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
typedef PALETTEENTRY* LPPALETTEENTRY;

// ---- Macros ------------------------------------------------------------------------------------

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Takes bits 16 to 31; the upper half of a 64-bit argument is dropped.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The low byte comes first: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The high word is widened to DWORD before the shift, since a promoted int would be shifted into
// its sign bit.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
// The step through DWORD stops sign extension: x = 5 and y = -1 give 0x00000000FFFF0005, with the
// upper 32 bits clear.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, so 0xFFFF reads as -1 and not 65535; coordinates can be
// negative, for example left of the client area.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Red sits in the lowest byte, the reverse of the usual RRGGBB notation: RGB(255, 128, 0) is
// 0x000080FF.
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
// Cutting to WORD drops blue before the shift: 0x000080FF gives 0x80.
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// Stores a 16-bit number in a pointer. The result is not the address of a string, so check it with
// IS_INTRESOURCE before reading through it.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// True when nothing is set above bit 15, as for 32512; a null pointer passes as well.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

// S_FALSE counts as success too, so comparing with S_OK is a stricter test than this one.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// The literal is a positive 64-bit long here; the cast to 32 bits makes it -2147467259, which
// FAILED recognises.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_POINTER ((HRESULT)0x80004003L)

// ---- Window messages ---------------------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends a GetMessage loop rather than reaching a window procedure.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_NCHITTEST 0x0084
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// Comes from TranslateMessage, so a loop that skips that call sees key presses but no characters.
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
// A program numbers its private messages upwards from here, clear of the system's.
#define WM_USER 0x0400

// WM_ACTIVATE wParam
#define WA_INACTIVE 0
// Compare with LOWORD(wParam): the high word holds the minimised state.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_SIZE wParam
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_SYSCOMMAND wParam
#define SC_CLOSE 0xF060
// WM_NCHITTEST results, the low word of WM_SETCURSOR's lParam
#define HTCLIENT 1

// ---- Window and class styles -------------------------------------------------------------------

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// Equals WS_BORDER | WS_DLGFRAME, so a nonzero result from masking with it may mean only a border;
// compare the masked value with WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Extended styles have their own parameter and their own bits: WS_EX_APPWINDOW equals
// WS_THICKFRAME, so one passed in the wrong place still compiles.
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_APPWINDOW 0x00040000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020

// The smallest int, which no sensible position or size equals.
#define CW_USEDEFAULT ((int)0x80000000)

// SetWindowLongPtrA / GetWindowLongPtrA
#define GWLP_USERDATA (-21)

// ---- ShowWindow, PeekMessage, MessageBox -------------------------------------------------------

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define PM_NOREMOVE 0x0000
// Without this flag the message stays queued and the next PeekMessage finds it again.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define MB_OK 0x00000000L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
// The icon is a number in bits 4 to 7, not a set of flags: 0x30 also contains the 0x10 of
// MB_ICONHAND. Mask with 0xF0 and compare.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define IDOK 1

// ---- Cursors, icons, system metrics ------------------------------------------------------------

#define IDC_ARROW MAKEINTRESOURCE(32512)
// The constructor of Context in context.cpp lists the IDC numbers by value; one added here gets no
// system cursor until it is added there as well.
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
// Icons reuse cursor numbers (32513 is also IDC_IBEAM), so a number alone does not tell which kind
// is meant.
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4     // 23 pixels: the classic caption height
#define SM_CXFULLSCREEN 16 // the screen's width (no taskbar here)
#define SM_CYFULLSCREEN 17 // the screen's height less SM_CYCAPTION

// ---- Keys and mouse ----------------------------------------------------------------------------

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
// Key codes are not characters: 0x2E is '.' in ASCII. Text belongs to WM_CHAR.
#define VK_DELETE 0x2E
// The function keys are consecutive, so key n is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

// Bits in the wParam of mouse messages, unrelated to the VK_ codes: 0x10 is MK_MBUTTON here but
// VK_SHIFT there.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// ---- GDI constants -----------------------------------------------------------------------------

#define SRCCOPY ((DWORD)0x00CC0020)
// ORs source into destination. A masked sprite uses SRCAND first, with a mask that is black under
// the sprite, then SRCPAINT with an image that is black around it.
#define SRCPAINT ((DWORD)0x00EE0086)
#define SRCAND ((DWORD)0x008800C6)

#define TRANSPARENT 1
#define OPAQUE 2

// Has its top byte set, which RGB never does, so it cannot be mistaken for a colour.
#define CLR_INVALID ((COLORREF)0xFFFFFFFF)

// GetStockObject
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK 900

// Zero, so a cleared LOGFONT asks for this set and not for DEFAULT_CHARSET.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

// Families are numbers in the high four bits, not flags: FF_ROMAN | FF_SWISS equals FF_MODERN.
// Mask with 0xF0 and compare.
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// Bitmaps
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
// Three DWORD colour masks then follow a 40-byte header, where a colour table would otherwise
// start.
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0

#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0x00000000
// Makes LoadImage take its name as a file path instead of a resource name.
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000

// ---- KERNEL constants --------------------------------------------------------------------------

#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

#define OF_READ 0x00000000
// Test for this value and not for zero.
#define HFILE_ERROR ((HFILE)-1)

// ---- Program entry ------------------------------------------------------------------------------

// Defined by the program; the platform's main calls it (library win32_main).
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// ---- USER --------------------------------------------------------------------------------------

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
// WM_CREATE is handled before this returns, so the window procedure cannot yet rely on a variable
// that the caller fills from the result.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam);
// A window without extended styles: the leading 0 passed on is dwExStyle.
inline HWND CreateWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                          int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                          HINSTANCE hInstance, LPVOID lpParam) {
    return CreateWindowExA(0, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent,
                           hMenu, hInstance, lpParam);
}
// lpCreateParams of the CREATESTRUCT that WM_CREATE's lParam points to is what was passed as
// lpParam; the other fields repeat CreateWindowExA's arguments.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height precedes width and y precedes x, the reverse of CreateWindowExA's parameters.
    int cy;
    int cx;
    int y;
    int x;
    // Signed, so a style with WS_POPUP reads as negative; test bits with & instead of comparing.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTA CREATESTRUCT;

// Returns whether the window was visible before, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
// GWLP_USERDATA reads 0 until the program sets it, so a procedure that keeps an object pointer
// there must expect null during creation.
LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Returns at once, FALSE when nothing matches. WM_QUIT comes back as an ordinary TRUE, so the loop
// has to check for it.
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg);
// Waits for a message and returns 0 for WM_QUIT.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI WaitMessage();
// Call it before DispatchMessage; it queues the character as a further message and leaves this one
// as it is.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
// Returns before the message is handled, so lParam must not point to a local variable of the
// caller.
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The exit code arrives as wParam of WM_QUIT, which WinMain conventionally returns.
void WINAPI PostQuitMessage(int nExitCode);

// With a null lpTimerFunc the ticks arrive as WM_TIMER, with the timer's id in wParam.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// Also marks the update region as painted; a WM_PAINT handler that skips it is called again and
// again.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// Pair it with ReleaseDC, not DeleteDC.
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
// Adjusts a counter rather than a flag, so each hide needs its own matching show.
int WINAPI ShowCursor(BOOL bShow);
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
int WINAPI GetSystemMetrics(int nIndex);
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);

// ---- GDI ---------------------------------------------------------------------------------------

HGDIOBJ WINAPI GetStockObject(int i);
// The new context holds a 1 by 1 monochrome bitmap; select a real one before drawing.
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
// Returns the object of that kind selected before. Keep it and select it back before deleting the
// new one.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
// c is the size of the caller's buffer in bytes; the kind of object decides which structure is
// written.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// The pixels returned through ppvBits belong to the bitmap and go away with DeleteObject.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                HANDLE hSection, DWORD offset);
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
int WINAPI SaveDC(HDC hdc);
// A negative number counts back from the latest save (-1 is the last one); a positive number is a
// result of SaveDC.
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
// c is the length in bytes; the string need not end in zero.
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);

// ---- KERNEL ------------------------------------------------------------------------------------

DWORD WINAPI GetTickCount();
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
// The middle step: FindResource gives the HRSRC, this turns it into an HGLOBAL, and LockResource
// gives the bytes. SizeofResource takes the HRSRC, not the HGLOBAL.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite);
// The result is unsigned, so failure shows as (UINT)HFILE_ERROR and a test for < 0 is never true.
UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes);
HFILE WINAPI _lclose(HFILE hFile);
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

// The runtime's generator: srand and rand (C linkage, declared by <cstdlib>) are ours too;
// _lrand gives the next value of the same sequence, 0 .. 2^31 - 1.
long _lrand();

// ---- Plain names -------------------------------------------------------------------------------

#define RegisterClass RegisterClassA
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
// A macro without parameters also works where the function is not called, as when it is assigned
// to lpfnWndProc.
#define DefWindowProc DefWindowProcA
#define PeekMessage PeekMessageA
#define GetMessage GetMessageA
#define DispatchMessage DispatchMessageA
#define PostMessage PostMessageA
#define SendMessage SendMessageA
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA
#define MessageBox MessageBoxA
#define GetObject GetObjectA
#define LoadImage LoadImageA
#define LoadBitmap LoadBitmapA
#define CreateFontIndirect CreateFontIndirectA
#define TextOut TextOutA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetModuleHandle GetModuleHandleA
#define FindResource FindResourceA
#define OutputDebugString OutputDebugStringA
