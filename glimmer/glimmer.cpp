// glimmer.cpp: a full-screen page-flipping animation. The display is taken at 640x480x16; every
// frame draws the background and three star crystals from one atlas bitmap into the back buffer
// and flips it. Escape or F12 ends the program.

#include <stdio.h>
#include <string.h>

#include <ddraw.h>

#include "ddutil.h"

#define NAME "Glimmer"
#define TITLE "Starfall Crew"

LPDIRECTDRAW lpDD;                // DirectDraw object
LPDIRECTDRAWSURFACE lpDDSPrimary; // DirectDraw primary surface
LPDIRECTDRAWSURFACE lpDDSBack;    // DirectDraw back surface
LPDIRECTDRAWSURFACE lpDDSOne;     // Offscreen surface 1: the atlas
LPDIRECTDRAWPALETTE lpDDPal;      // DirectDraw palette
BOOL bActive;                     // is application active?

// Name of our bitmap resource, and of the file tried when there is no such resource.
char szBitmap[] = "ALL";

// Sprite motion, process-wide.
int xpos[3] = {288, 190, 416};
int ypos[3] = {128, 300, 256};
int xdir[3] = {5, 1, -3};
int ydir[3] = {-10, 5, -1};

// Restores all lost surfaces and redraws the atlas.
HRESULT restoreAll(void)
{
    HRESULT ddrval;

    ddrval = lpDDSPrimary->Restore();
    if (ddrval == DD_OK) {
        ddrval = lpDDSOne->Restore();
        if (ddrval == DD_OK) {
            DDReLoadBitmap(lpDDSOne, szBitmap);
        }
    }
    return ddrval;
}

// Decides what to do with a blit or flip result. TRUE means the call is to be made again;
// otherwise *pbEndFrame is TRUE when the frame must end and FALSE when the step is done (DD_OK).
static BOOL retryResult(HRESULT* pddrval, BOOL* pbEndFrame)
{
    *pbEndFrame = FALSE;
    if (*pddrval == DD_OK)
        return FALSE;
    if (*pddrval == DDERR_SURFACELOST) {
        *pddrval = restoreAll();
        if (*pddrval != DD_OK) {
            *pbEndFrame = TRUE;
            return FALSE;
        }
    }
    if (*pddrval != DDERR_WASSTILLDRAWING) {
        *pbEndFrame = TRUE;
        return FALSE;
    }
    return TRUE;
}

// Draws one frame into the back buffer and flips it.
void updateFrame(void)
{
    static DWORD lastTickCount[3] = {0, 0, 0};
    static int currentFrame[3] = {0, 0, 0};
    static const DWORD delay[3] = {100, 25, 0};
    DWORD thisTickCount;
    RECT rcRect;
    HRESULT ddrval;
    BOOL bEndFrame;
    int i;

    // each sprite advances its cell on its own timer
    thisTickCount = GetTickCount();
    for (i = 0; i < 3; i++) {
        if (thisTickCount - lastTickCount[i] > delay[i]) {
            lastTickCount[i] = thisTickCount;
            currentFrame[i]++;
            if (currentFrame[i] > 59)
                currentFrame[i] = 0;
        }
    }

    // blit the stuff for the next frame
    rcRect.left = 0;
    rcRect.top = 0;
    rcRect.right = 640;
    rcRect.bottom = 480;
    do {
        ddrval = lpDDSBack->BltFast(0, 0, lpDDSOne, &rcRect, DDBLTFAST_NOCOLORKEY);
    } while (retryResult(&ddrval, &bEndFrame));
    if (bEndFrame)
        return;

    for (i = 0; i < 3; i++) {
        rcRect.left = currentFrame[i] % 10 * 64;
        rcRect.top = currentFrame[i] / 10 * 64 + 480;
        rcRect.right = currentFrame[i] % 10 * 64 + 64;
        rcRect.bottom = currentFrame[i] / 10 * 64 + 64 + 480;

        do {
            ddrval = lpDDSBack->BltFast(xpos[i], ypos[i], lpDDSOne, &rcRect, DDBLTFAST_SRCCOLORKEY);

            // every attempt moves the sprite, whatever came of it
            xpos[i] += xdir[i];
            ypos[i] += ydir[i];
            if (xpos[i] > 575 || xpos[i] < 0) {
                xdir[i] = -xdir[i];
                xpos[i] += xdir[i];
                printf("Reverse X");
            }
            if (ypos[i] > 415 || ypos[i] < 0) {
                ydir[i] = -ydir[i];
                ypos[i] += ydir[i];
                printf("Reverse Y");
            }
        } while (retryResult(&ddrval, &bEndFrame));
        if (bEndFrame)
            return;
    }

    // flip the surfaces
    do {
        ddrval = lpDDSPrimary->Flip(NULL, 0);
    } while (retryResult(&ddrval, &bEndFrame));
}

// Finished with all objects we use; release them.
void finiObjects(void)
{
    if (lpDD != NULL) {
        if (lpDDSPrimary != NULL) {
            lpDDSPrimary->Release();
            lpDDSPrimary = NULL;
        }
        if (lpDDSOne != NULL) {
            lpDDSOne->Release();
            lpDDSOne = NULL;
        }
        if (lpDDPal != NULL) {
            lpDDPal->Release();
            lpDDPal = NULL;
        }
        lpDD->Release();
        lpDD = NULL;
    }
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATEAPP:
        bActive = (BOOL)wParam;
        break;

    case WM_CREATE:
        break;

    case WM_SETCURSOR:
        SetCursor(NULL);
        return TRUE;

    case WM_KEYDOWN:
        switch (wParam) {
        case VK_ESCAPE:
        case VK_F12:
            PostMessageA(hWnd, WM_CLOSE, 0, 0);
            break;
        }
        break;

    case WM_DESTROY:
        finiObjects();
        PostQuitMessage(0);
        break;
    }

    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Releases what set-up made, reports the failure and closes the window.
BOOL initFail(HWND hwnd)
{
    finiObjects();
    MessageBoxA(hwnd, "DirectDraw Init FAILED", TITLE, MB_OK);
    DestroyWindow(hwnd);
    return FALSE;
}

// Creates the window and every DirectDraw object.
static BOOL doInit(HINSTANCE hInstance, int nCmdShow)
{
    HWND hwnd;
    WNDCLASSA wc;
    DDSURFACEDESC ddsd;
    DDSCAPS ddscaps;
    HRESULT ddrval;

    // set up and register window class
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = NAME;
    wc.lpszClassName = NAME;
    RegisterClassA(&wc);

    // create a window
    hwnd = CreateWindowExA(0, NAME, TITLE, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), NULL, NULL, hInstance, NULL);
    if (!hwnd)
        return FALSE;

    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);

    // create the main DirectDraw object
    ddrval = DirectDrawCreate(NULL, &lpDD, NULL);
    if (ddrval != DD_OK)
        return initFail(hwnd);

    // get exclusive mode
    ddrval = lpDD->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (ddrval != DD_OK)
        return initFail(hwnd);

    ddrval = lpDD->SetDisplayMode(640, 480, 16);
    if (ddrval != DD_OK)
        return initFail(hwnd);

    // create the primary surface with 1 back buffer
    memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    ddsd.dwBackBufferCount = 1;
    ddrval = lpDD->CreateSurface(&ddsd, &lpDDSPrimary, NULL);
    if (ddrval != DD_OK)
        return initFail(hwnd);

    ddscaps.dwCaps = DDSCAPS_BACKBUFFER;
    ddrval = lpDDSPrimary->GetAttachedSurface(&ddscaps, &lpDDSBack);
    if (ddrval != DD_OK)
        return initFail(hwnd);

    // create and set the palette
    lpDDPal = DDLoadPalette(lpDD, szBitmap);
    if (lpDDPal)
        lpDDSPrimary->SetPalette(lpDDPal);

    // create the offscreen surface, by loading our bitmap
    lpDDSOne = DDLoadBitmap(lpDD, szBitmap, 0, 0);
    if (lpDDSOne == NULL)
        return initFail(hwnd);

    // set the colour key for this bitmap (black)
    DDSetColorKey(lpDDSOne, RGB(0, 0, 1));

    return TRUE;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    MSG msg;

    (void)hPrevInstance;
    (void)lpCmdLine;

    if (!doInit(hInstance, nCmdShow))
        return FALSE;

    for (;;) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, NULL, 0, 0))
                return (int)msg.wParam;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (bActive) {
            updateFrame();
        } else {
            // make sure we go to sleep if we have nothing else to do
            WaitMessage();
        }
    }
}
