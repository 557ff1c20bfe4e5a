#pragma once
// Response-table entries for window messages. Each names the handler its users write:
//
//   EV_WM_TIMER        void EvTimer(uint timerId)
//   EV_WM_LBUTTONDOWN  void EvLButtonDown(uint modKeys, TPoint& point)   (and the other buttons)
//   EV_WM_MOUSEMOVE    void EvMouseMove(uint modKeys, TPoint& point)
//   EV_WM_SIZE         void EvSize(uint sizeType, TSize& size)
//   EV_WM_KEYDOWN      void EvKeyDown(uint key, uint repeatCount, uint flags)   (and KEYUP)
//   EV_WM_PAINT        void EvPaint()
//   EV_WM_CLOSE        void EvClose()
//   EV_WM_DESTROY      void EvDestroy()
//   EV_COMMAND(id, m)  void m()               for WM_COMMAND with that id
//   EV_MESSAGE(msg, m) LRESULT m(WPARAM, LPARAM)

#include <owl/eventhan.h>
#include <owl/geometry.h>

namespace owl::crack {

template <class T, auto Handler> LRESULT Void(T& object, WPARAM, LPARAM) {
    (object.*Handler)();
    return 0;
}

template <class T, auto Handler> LRESULT Timer(T& object, WPARAM wParam, LPARAM) {
    (object.*Handler)(uint(wParam));
    return 0;
}

template <class T, auto Handler> LRESULT Mouse(T& object, WPARAM wParam, LPARAM lParam) {
    TPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    (object.*Handler)(uint(wParam), point);
    return 0;
}

template <class T, auto Handler> LRESULT Size(T& object, WPARAM wParam, LPARAM lParam) {
    TSize size(LOWORD(lParam), HIWORD(lParam));
    (object.*Handler)(uint(wParam), size);
    return 0;
}

template <class T, auto Handler> LRESULT Key(T& object, WPARAM wParam, LPARAM lParam) {
    (object.*Handler)(uint(wParam), uint(LOWORD(lParam)), uint(HIWORD(lParam)));
    return 0;
}

template <class T, auto Handler> LRESULT Message(T& object, WPARAM wParam, LPARAM lParam) {
    return (object.*Handler)(wParam, lParam);
}

} // namespace owl::crack

#define OWL_EV(msg, id, cracker, method)                                                           \
    { {msg, id}, &::owl::crack::cracker<TMyClass, &TMyClass::method> }

#define EV_WM_TIMER OWL_EV(WM_TIMER, 0, Timer, EvTimer)
#define EV_WM_LBUTTONDOWN OWL_EV(WM_LBUTTONDOWN, 0, Mouse, EvLButtonDown)
#define EV_WM_LBUTTONUP OWL_EV(WM_LBUTTONUP, 0, Mouse, EvLButtonUp)
#define EV_WM_RBUTTONDOWN OWL_EV(WM_RBUTTONDOWN, 0, Mouse, EvRButtonDown)
#define EV_WM_RBUTTONUP OWL_EV(WM_RBUTTONUP, 0, Mouse, EvRButtonUp)
#define EV_WM_MBUTTONDOWN OWL_EV(WM_MBUTTONDOWN, 0, Mouse, EvMButtonDown)
#define EV_WM_MBUTTONUP OWL_EV(WM_MBUTTONUP, 0, Mouse, EvMButtonUp)
#define EV_WM_MOUSEMOVE OWL_EV(WM_MOUSEMOVE, 0, Mouse, EvMouseMove)
#define EV_WM_SIZE OWL_EV(WM_SIZE, 0, Size, EvSize)
#define EV_WM_KEYDOWN OWL_EV(WM_KEYDOWN, 0, Key, EvKeyDown)
#define EV_WM_KEYUP OWL_EV(WM_KEYUP, 0, Key, EvKeyUp)
#define EV_WM_PAINT OWL_EV(WM_PAINT, 0, Void, EvPaint)
#define EV_WM_CLOSE OWL_EV(WM_CLOSE, 0, Void, EvClose)
#define EV_WM_DESTROY OWL_EV(WM_DESTROY, 0, Void, EvDestroy)
#define EV_COMMAND(id, method) OWL_EV(WM_COMMAND, id, Void, method)
#define EV_MESSAGE(msg, method) OWL_EV(msg, 0, Message, method)
