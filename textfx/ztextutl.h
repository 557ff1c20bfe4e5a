#pragma once
// ZTextUtils: text effects drawn once per animation tick on a window's device context. A banner
// that crawls to the right (Scroll) in a colour that brightens and darkens (Pulsate), and a
// teletype that types a script of status lines, fades them out and starts again (AI_Interface).
//
// The object keeps its own font description, texts, positions and colours. The device context
// is only borrowed: bind one with Set_ZDC before any call that draws; the object never releases
// it. Each drawing call makes its font from TheFont and deletes it before returning, and leaves
// the context in the state it found it.
//
// Texts longer than 79 characters and face names longer than 31 are cut to fit.

#include <owl/color.h>
#include <owl/dc.h>
#include <owl/gdiobjec.h>

class ZTextUtils {
  public:
    ZTextUtils(int H, int V);
    ~ZTextUtils();

    // Binds the context that all drawing goes to, and makes its text background transparent.
    void Set_ZDC(TClientDC* ZDevice);
    void Set_ZFont(int height, int width, const char* name);
    void Set_Text(const char* thetext);
    void Set_Speed(int NewSpeed);
    void Set_HPos(int H_pos);
    void Set_VPos(int V_pos);
    void Set_Color(uint8 SCR, uint8 SCG, uint8 SCB);
    void Set_Color(TColor InColor);
    void Set_ColorDir(int SCDirection);

    // Overdraws the banner in black at its place, moves it scroll_speed pixels to the right
    // (back to h_init once past x = 800) and draws it there in Text_Color.
    void Scroll();
    // Steps the selected channels (red, green, blue) by Color_Direction, bouncing at 0 and 255,
    // makes Text_Color from them and, with Show, draws the banner in it where it stands.
    void Pulsate(int PR, int PG, int PB, int Show);
    // One step of the teletype; 1 on the call that completes a fade (that call draws nothing).
    int AI_Interface();

  private:
    LOGFONT TheFont;
    TClientDC* winDC;
    char ZText[80];
    char AI_Msg[12][80];
    int AI_Clock;
    int AI_Intro;
    int AI_Line;
    int ALen[12];
    int APindex;
    int ALindex;
    int AI_Write;
    int AI_Fade;
    int TLen;
    int c_index;
    int horiz_pos;
    int h_init;
    int vert_pos;
    int v_init;
    int scroll_speed;
    TColor Text_Color;
    TColor ZBlack;
    uint8 VGreen;
    uint8 VRed;
    uint8 VBlue;
    int Color_Direction;
};
