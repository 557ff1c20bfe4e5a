/*
 * Value types that add arithmetic to the platform's structures without adding fields or virtual
 * functions. Points and sizes are kept apart by the operators: the difference of two points is a
 * size, and a point plus or minus a size is a point. A rectangle stores only its four edges, and
 * its width, height and size are computed from them on each call. Offset, Inflate and the compound
 * assignments change the object and return it, while the other operators, OffsetBy and Normalized
 * return a new value.
 */
#pragma once
// Points, sizes and rectangles over the platform's POINT, SIZE and RECT, so that they pass
// straight to the platform's functions.

#include <owl/defs.h>

// TPoint's operators name TSize before it is defined, so the bodies that read cx and cy come after
// TSize.
class TSize;

class TPoint : public POINT {
  public:
    TPoint() { x = y = 0; }
    TPoint(int _x, int _y) { x = _x, y = _y; }
    TPoint(const POINT& point) { x = point.x, y = point.y; }

    TPoint OffsetBy(int dx, int dy) const { return TPoint(x + dx, y + dy); }
    TPoint& Offset(int dx, int dy) {
        x += dx, y += dy;
        return *this;
    }
    TPoint operator+(const TSize& size) const;
    TPoint operator-(const TSize& size) const;
    // The displacement from point to this one: (5, 7) - (2, 3) gives the size (3, 4).
    TSize operator-(const TPoint& point) const;
    TPoint operator-() const { return TPoint(-x, -y); }
    TPoint& operator+=(const TSize& size);
    TPoint& operator-=(const TSize& size);
    bool operator==(const TPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const TPoint& other) const { return !(*this == other); }
};

class TSize : public SIZE {
  public:
    TSize() { cx = cy = 0; }
    TSize(int dx, int dy) { cx = dx, cy = dy; }
    TSize(const SIZE& size) { cx = size.cx, cy = size.cy; }
    // Explicit, because an implicit conversion would make a TPoint minus a plain POINT ambiguous
    // between the point and the size operator.
    explicit TSize(const POINT& point) { cx = point.x, cy = point.y; }

    int X() const { return cx; }
    int Y() const { return cy; }
    TSize operator+(const TSize& size) const { return TSize(cx + size.cx, cy + size.cy); }
    TSize operator-(const TSize& size) const { return TSize(cx - size.cx, cy - size.cy); }
    bool operator==(const TSize& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const TSize& other) const { return !(*this == other); }
};

inline TPoint TPoint::operator+(const TSize& size) const {
    return TPoint(x + size.cx, y + size.cy);
}
inline TPoint TPoint::operator-(const TSize& size) const {
    return TPoint(x - size.cx, y - size.cy);
}
inline TSize TPoint::operator-(const TPoint& point) const {
    return TSize(x - point.x, y - point.y);
}
inline TPoint& TPoint::operator+=(const TSize& size) {
    x += size.cx, y += size.cy;
    return *this;
}
inline TPoint& TPoint::operator-=(const TSize& size) {
    x -= size.cx, y -= size.cy;
    return *this;
}

// Left and top inside, right and bottom outside, as the platform's rectangles.
class TRect : public RECT {
  public:
    TRect() { SetEmpty(); }
    TRect(int _left, int _top, int _right, int _bottom) { Set(_left, _top, _right, _bottom); }
    TRect(const RECT& rect) { Set(rect.left, rect.top, rect.right, rect.bottom); }
    TRect(const TPoint& topLeft, const TPoint& bottomRight) {
        Set(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    // An origin of (10, 20) with an extent of (30, 40) gives the edges 10, 20, 40, 60, so Width()
    // is 30 again.
    TRect(const TPoint& origin, const TSize& extent) {
        Set(origin.x, origin.y, origin.x + extent.cx, origin.y + extent.cy);
    }

    // Stores the edges as given, without ordering them; reversed edges make Width() or Height()
    // negative until Normalized is applied.
    void Set(int _left, int _top, int _right, int _bottom) {
        left = _left, top = _top, right = _right, bottom = _bottom;
    }
    void SetEmpty() { Set(0, 0, 0, 0); }

    int Left() const { return left; }
    int Top() const { return top; }
    int Right() const { return right; }
    int Bottom() const { return bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    TSize Size() const { return TSize(Width(), Height()); }
    TPoint TopLeft() const { return TPoint(left, top); }
    TPoint BottomRight() const { return TPoint(right, bottom); }
    // Also true for reversed edges. (5, 5, 5, 9) is empty but not null, since IsNull wants all
    // four edges zero.
    bool IsEmpty() const { return left >= right || top >= bottom; }
    bool IsNull() const { return !left && !top && !right && !bottom; }
    // In (0, 0, 10, 10) the point (9, 9) is inside and (10, 9) is not.
    bool Contains(const TPoint& point) const {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    TRect OffsetBy(int dx, int dy) const {
        return TRect(left + dx, top + dy, right + dx, bottom + dy);
    }
    TRect& Offset(int dx, int dy) {
        Set(left + dx, top + dy, right + dx, bottom + dy);
        return *this;
    }
    // Moves each edge outward, so the width grows by twice dx: (10, 10, 20, 20) inflated by (2, 3)
    // becomes (8, 7, 22, 23). Negative values shrink it and can make the edges cross.
    TRect& Inflate(int dx, int dy) {
        Set(left - dx, top - dy, right + dx, bottom + dy);
        return *this;
    }
    // Orders each axis separately: (30, 5, 10, 15) becomes (10, 5, 30, 15).
    TRect Normalized() const {
        return TRect(left < right ? left : right, top < bottom ? top : bottom,
                     left < right ? right : left, top < bottom ? bottom : top);
    }
    // The common part; empty (all zero) when there is none.
    TRect operator&(const TRect& other) const;
    // The smallest rectangle holding both; an empty one does not count.
    TRect operator|(const TRect& other) const;

    bool operator==(const TRect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator!=(const TRect& other) const { return !(*this == other); }
};

inline TRect TRect::operator&(const TRect& other) const {
    TRect r(left > other.left ? left : other.left, top > other.top ? top : other.top,
            right < other.right ? right : other.right,
            bottom < other.bottom ? bottom : other.bottom);
    // Rectangles that do not meet leave crossed edges, such as left 20 and right 10 for (0, 0, 10,
    // 10) and (20, 0, 30, 10). Zeroing them makes the result equal to a default TRect.
    if (r.IsEmpty())
        r.SetEmpty();
    return r;
}

inline TRect TRect::operator|(const TRect& other) const {
    // The edges of an empty operand would otherwise stretch the result. When both are empty, other
    // comes back with its edges unchanged.
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    return TRect(left < other.left ? left : other.left, top < other.top ? top : other.top,
                 right > other.right ? right : other.right,
                 bottom > other.bottom ? bottom : other.bottom);
}
