/*
 * Packs three colour channels into one COLORREF, red in the lowest byte, and converts to and from
 * it implicitly, so either can be passed where the other is expected. The named constants are
 * declared inside the class but defined below it, where the type is complete.
 */
#pragma once
// A colour reference, 0x00BBGGRR as the platform keeps it.

#include <owl/defs.h>

class TColor {
  public:
    constexpr TColor() : Value(0) {}
    constexpr TColor(COLORREF value) : Value(value) {}
    // Channels are cut to their low 8 bits, not clamped, so 256 becomes 0. TColor(255, 255, 0)
    // gives 0x0000FFFF.
    constexpr TColor(int r, int g, int b)
        : Value(COLORREF(uint8(r)) | (COLORREF(uint8(g)) << 8) | (COLORREF(uint8(b)) << 16)) {}

    operator COLORREF() const { return Value; }
    COLORREF GetValue() const { return Value; }
    void SetValue(COLORREF value) { Value = value; }

    uint8 Red() const { return uint8(Value); }
    uint8 Green() const { return uint8(Value >> 8); }
    uint8 Blue() const { return uint8(Value >> 16); }

    // Compares the whole value, including the top byte, which SetValue and the COLORREF
    // constructor keep as given.
    bool operator==(const TColor& other) const { return Value == other.Value; }
    bool operator!=(const TColor& other) const { return Value != other.Value; }

    static const TColor Black;
    static const TColor LtGray;
    static const TColor Gray;
    static const TColor LtRed;
    static const TColor LtGreen;
    static const TColor LtYellow;
    static const TColor LtBlue;
    static const TColor LtMagenta;
    static const TColor LtCyan;
    static const TColor White;

  private:
    COLORREF Value;
};

inline constexpr TColor TColor::Black{0, 0, 0};
inline constexpr TColor TColor::LtGray{192, 192, 192};
inline constexpr TColor TColor::Gray{128, 128, 128};
inline constexpr TColor TColor::LtRed{255, 0, 0};
inline constexpr TColor TColor::LtGreen{0, 255, 0};
inline constexpr TColor TColor::LtYellow{255, 255, 0};
inline constexpr TColor TColor::LtBlue{0, 0, 255};
inline constexpr TColor TColor::LtMagenta{255, 0, 255};
inline constexpr TColor TColor::LtCyan{0, 255, 255};
inline constexpr TColor TColor::White{255, 255, 255};
