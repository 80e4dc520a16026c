// Win16 base types and the macros that build and take apart 16- and 32-bit values.
//
// Widths are those of the 16-bit platform: a WORD is 16 bits, a handle is a WORD, a far pointer
// into emulated memory is a 32-bit value with the selector in the high half and the offset in
// the low half. Host strings (LPSTR, LPCSTR) are host pointers: the platform copies what it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#define FAR
#define NEAR
#define PASCAL
#define WINAPI
#define CALLBACK
#define EXPORT

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT;
typedef int16_t BOOL;
typedef int32_t LONG;
typedef char CHAR;

typedef WORD WPARAM;
typedef LONG LPARAM;
typedef LONG LRESULT;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

// A 16:16 far pointer into emulated memory: selector in the high half, offset in the low half.
typedef DWORD FARPTR;
// A callable 32-bit address: a procedure instance made by MakeProcInstance.
typedef DWORD FARPROC;

typedef WORD HANDLE;
typedef WORD HGLOBAL;
typedef WORD HLOCAL;
typedef WORD HINSTANCE;
typedef WORD HMODULE;
typedef WORD HTASK;
typedef WORD HWND;
typedef WORD HMENU;
typedef WORD HACCEL;
typedef WORD HICON;
typedef WORD HCURSOR;
typedef WORD HDC;
typedef WORD HGDIOBJ;
typedef WORD HBRUSH;
typedef WORD HPEN;
typedef WORD HFONT;
typedef WORD HBITMAP;
typedef WORD HRGN;
typedef WORD ATOM;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELP(sel, off) ((FARPTR)(((DWORD)(WORD)(sel) << 16) | (WORD)(off)))
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
#define LOWORD(l) ((WORD)(DWORD)(l))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)(w))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define SELECTOROF(lp) HIWORD(lp)
#define OFFSETOF(lp) LOWORD(lp)

// Integer resource names travel in a string pointer whose value is below 0x10000.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) (reinterpret_cast<uintptr_t>(p) < 0x10000)

typedef struct tagPOINT {
    int16_t x;
    int16_t y;
} POINT;

typedef struct tagRECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} RECT;

typedef RECT* LPRECT;
typedef POINT* LPPOINT;
