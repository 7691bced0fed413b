#pragma once
// Points and rectangles of the GUI kit, in whole pixels.
//
// A rectangle covers the columns left .. right - 1 and the rows top .. bottom - 1; its
// edges are kept as given (an inverted rectangle is empty, never repaired silently).
#include <algorithm>
#include <climits>
#include <cstdint>

typedef int32_t CCoord;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    CPoint() = default;
    CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
    CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
    // Inside the rectangle's pixels (right and bottom edges excluded).
    bool isInside(const struct CRect& r) const;
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    CRect() = default;
    CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y)
    {
    }

    // Sizes of extreme rectangles are limited to the coordinate range instead of wrapping.
    CCoord width() const { return clampSpan(int64_t(right) - left); }
    CCoord height() const { return clampSpan(int64_t(bottom) - top); }
    CCoord getWidth() const { return width(); }
    CCoord getHeight() const { return height(); }
    static CCoord clampSpan(int64_t v)
    {
        return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : CCoord(v));
    }
    void setWidth(CCoord w) { right = left + w; }
    void setHeight(CCoord h) { bottom = top + h; }
    bool isEmpty() const { return right <= left || bottom <= top; }

    CRect& operator()(CCoord l, CCoord t, CCoord r, CCoord b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }

    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Moves the top-left corner to (x, y), size kept.
    CRect& moveTo(CCoord x, CCoord y)
    {
        return offset(x - left, y - top);
    }
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    void getTopLeft(CPoint& p) const { p = CPoint(left, top); }
    CPoint getTopLeft() const { return CPoint(left, top); }
    void setTopLeft(const CPoint& p) { left = p.x; top = p.y; }
    void getSize(CPoint& p) const { p = CPoint(width(), height()); }
    void setSize(const CPoint& p) { right = left + p.x; bottom = top + p.y; }

    // Limits this rectangle to r (intersection; an empty result keeps left <= right).
    CRect& bound(const CRect& r)
    {
        left = std::max(left, r.left);
        top = std::max(top, r.top);
        right = std::min(right, r.right);
        bottom = std::min(bottom, r.bottom);
        if (right < left) right = left;
        if (bottom < top) bottom = top;
        return *this;
    }
    // Smallest rectangle holding both (edges compared as given).
    CRect& unite(const CRect& r)
    {
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
    // True when the two rectangles touch or overlap (edges included).
    bool rectOverlap(const CRect& r) const
    {
        return !(right < r.left || left > r.right || bottom < r.top || top > r.bottom);
    }
    // Inside the pixels (right and bottom edges excluded).
    bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // Inside with the right and bottom edges included.
    bool pointInsideInclusive(const CPoint& p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

inline bool CPoint::isInside(const CRect& r) const { return r.pointInside(*this); }
