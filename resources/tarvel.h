// Resource ids shared by the resource script and the program.
#ifndef TARVEL_RESOURCE_IDS
#define TARVEL_RESOURCE_IDS

// A command id travels in the 16-bit wParam of WM_COMMAND, so it must fit a WORD. The high byte
// keeps the groups apart: 257 is 0x0101, 512 is 0x0200, 768 is 0x0300.
#define IDM_NEWHEAP 257
#define IDM_ABOUT 258
#define IDM_EXIT 259
#define IDM_FARLOCALTEST 260
#define IDM_LISTMGRTEST 261

#define IDM_ALLOCATE 512
#define IDM_COMPACT 513
#define IDM_DISCARD 514
#define IDM_FREE 516
#define IDM_LOCK 518
#define IDM_REALLOC 519
#define IDM_SHRINK 520
#define IDM_UNLOCK 521

#define IDM_TILE 768
#define IDM_CASCADE 769
#define IDM_ARRANGE 770
#define IDM_CLOSEALL 771

#define IDD_SIZE 1280
#define IDD_HANDLE 1281
#define IDD_BYTES 1536
#define IDD_DISCARDABLE 1537
#define IDD_FIXED 1538
#define IDD_MOVEABLE 1539
#define IDD_NOCOMPACT 1540
#define IDD_NODISCARD 1541
#define IDD_ZEROINIT 1542

#endif
