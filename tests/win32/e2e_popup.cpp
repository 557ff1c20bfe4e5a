// A small program of the layer's own, linked with the start-up code: a WS_POPUP window covering the
// screen shows a known pattern and a line of text, a timer later adds a marker, and a left
// click ends it with exit code 0. Without a display it says so on standard error and exits 1.

#include <cstdio>

#include <win32.h>

namespace {

int ticks = 0;

void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    const RECT rc{l, t, r, b};
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

void draw_marker(HDC dc) {
    fill(dc, 300, 20, 340, 60, RGB(255, 0, 255));
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    const int w = rc.right, h = rc.bottom;
    // Four quadrants below a black band for the text.
    fill(dc, 0, 100, w / 2, h, RGB(255, 0, 0));
    fill(dc, w / 2, 100, w, h, RGB(0, 255, 0));
    // A 2 x 2 checker stretched through a memory DC into the bottom-left corner.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP checker = CreateCompatibleBitmap(dc, 2, 2);
    HGDIOBJ old = SelectObject(mem, checker);
    SetPixel(mem, 0, 0, RGB(0, 0, 255));
    SetPixel(mem, 1, 1, RGB(0, 0, 255));
    SetPixel(mem, 1, 0, RGB(255, 255, 255));
    SetPixel(mem, 0, 1, RGB(255, 255, 255));
    StretchBlt(dc, 0, h - 80, 80, 80, mem, 0, 0, 2, 2, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(checker);
    DeleteDC(mem);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 0));
    TextOutA(dc, 20, 40, "STARFALL WIN32", 14);
    if (ticks >= 20)
        draw_marker(dc);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_TIMER:
        if (++ticks == 20) {
            HDC dc = GetDC(hwnd);
            draw_marker(dc);
            ReleaseDC(hwnd, dc);
            KillTimer(hwnd, 1);
        }
        return 0;
    case WM_LBUTTONDOWN:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "E2EPopup";
    RegisterClassA(&wc);
    HWND hwnd =
        CreateWindowExA(0, "E2EPopup", "e2e popup", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, inst, nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "e2e_popup: the window could not be created\n");
        return 1;
    }
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    if (!SetTimer(hwnd, 1, 10, nullptr)) {
        MessageBoxA(hwnd, "NO TIMERS", "Error", MB_OK);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(msg.wParam);
}
