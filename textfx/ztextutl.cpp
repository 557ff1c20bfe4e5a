// ztextutl.cpp: the text-effect object shared by the window programs.

#include "ztextutl.h"

#include <cstring>

namespace {

// The teletype's timing and layout.
const int AI_LINE_PAUSE = 10;   // calls before a line's first character
const int AI_LINE_SPACING = 15; // pixels between script lines
const int AI_LINES_SHOWN = 11;  // lines 0 to 10; the script's last line is never shown
const int AI_FADE_STEPS = 15;   // drawing steps of the fade; the next call completes it
const int AI_FADE_DECREMENT = 15;

// The banner starts again once it has passed this x.
const int SCROLL_RIGHT_BOUND = 800;

// Copies a text into a fixed field, cut to fit.
void CopyText(char* field, std::size_t fieldSize, const char* text) {
    std::size_t length = ::strnlen(text, fieldSize - 1);
    std::memcpy(field, text, length);
    field[length] = 0;
}

} // namespace

ZTextUtils::ZTextUtils(int H, int V) {
    std::memset(&TheFont, 0, sizeof TheFont);
    TheFont.lfHeight = 12;
    TheFont.lfWidth = 6;
    TheFont.lfEscapement = 0;
    TheFont.lfOrientation = 0;
    TheFont.lfWeight = FW_NORMAL;
    TheFont.lfItalic = 0;
    TheFont.lfUnderline = 0;
    TheFont.lfStrikeOut = 0;
    TheFont.lfCharSet = ANSI_CHARSET;
    TheFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    TheFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    TheFont.lfQuality = PROOF_QUALITY;
    TheFont.lfPitchAndFamily = FF_DECORATIVE | VARIABLE_PITCH;
    CopyText(TheFont.lfFaceName, sizeof TheFont.lfFaceName, "Times New Roman");

    winDC = 0;

    CopyText(ZText, sizeof ZText, "Under MOONRISE - By: NIGHT OWL LABS");

    std::memset(AI_Msg, 0, sizeof AI_Msg);
    CopyText(AI_Msg[0], sizeof AI_Msg[0], "Testing AI INTERFACE");
    CopyText(AI_Msg[1], sizeof AI_Msg[1], "Activate Neuronic Scan");
    CopyText(AI_Msg[2], sizeof AI_Msg[2], "MAX Tolerance 80fm res.");
    CopyText(AI_Msg[3], sizeof AI_Msg[3], "Automated Procedure Loaded");
    CopyText(AI_Msg[4], sizeof AI_Msg[4], "Scanning............ EOL");
    CopyText(AI_Msg[5], sizeof AI_Msg[5], "Bio-Degeneration Detected");
    CopyText(AI_Msg[6], sizeof AI_Msg[6], "Cell Structure Mutated");
    CopyText(AI_Msg[7], sizeof AI_Msg[7], "Analysis: Process Unavoidable");
    CopyText(AI_Msg[8], sizeof AI_Msg[8], "Attempting Regeneration prc5");
    CopyText(AI_Msg[9], sizeof AI_Msg[9], "Calculating..........................EOL");
    CopyText(AI_Msg[10], sizeof AI_Msg[10], "Regeneration: Unsuccessful");
    CopyText(AI_Msg[11], sizeof AI_Msg[11], "Subject is Terminal. EoF");

    AI_Clock = 0;
    AI_Intro = 15;
    AI_Line = 0;
    for (int i = 0; i < 12; i++)
        ALen[i] = int(std::strlen(AI_Msg[i]));
    APindex = 0;
    ALindex = 0;
    AI_Write = 0;
    AI_Fade = 0;
    TLen = int(std::strlen(ZText));
    c_index = 0;

    // A banner at x 0 starts just left of the window: its length in default-width characters.
    h_init = H ? H : -(TheFont.lfWidth * TLen);
    horiz_pos = h_init;
    v_init = V;
    vert_pos = v_init;
    scroll_speed = 1;

    VGreen = 0;
    VRed = 0;
    VBlue = 0;
    Set_Color(0, 255, 0);
    ZBlack = TColor(0, 0, 0);
    Color_Direction = 3;
}

// The bound context belongs to whoever made it.
ZTextUtils::~ZTextUtils() {}

void ZTextUtils::Set_ZDC(TClientDC* ZDevice) {
    winDC = ZDevice;
    winDC->SetBkMode(TRANSPARENT);
}

void ZTextUtils::Set_ZFont(int height, int width, const char* name) {
    TheFont.lfHeight = height;
    TheFont.lfWidth = width;
    CopyText(TheFont.lfFaceName, sizeof TheFont.lfFaceName, name);
}

void ZTextUtils::Set_Text(const char* thetext) {
    CopyText(ZText, sizeof ZText, thetext);
    TLen = int(std::strlen(ZText));
}

void ZTextUtils::Set_Speed(int NewSpeed) {
    scroll_speed = NewSpeed;
}

void ZTextUtils::Set_HPos(int H_pos) {
    horiz_pos = H_pos;
}

void ZTextUtils::Set_VPos(int V_pos) {
    vert_pos = V_pos;
}

void ZTextUtils::Set_Color(uint8 SCR, uint8 SCG, uint8 SCB) {
    Text_Color = TColor(SCR, SCG, SCB);
}

void ZTextUtils::Set_Color(TColor InColor) {
    Text_Color = InColor;
}

void ZTextUtils::Set_ColorDir(int SCDirection) {
    Color_Direction = SCDirection;
}

void ZTextUtils::Scroll() {
    TFont ZFont(&TheFont);
    winDC->SaveDC();
    winDC->SelectObject(ZFont);

    // Black over the text the previous call drew.
    winDC->SetTextColor(ZBlack);
    winDC->TextOut(horiz_pos, vert_pos, ZText, TLen);

    winDC->SetTextColor(Text_Color);
    horiz_pos += scroll_speed;
    if (horiz_pos > SCROLL_RIGHT_BOUND)
        horiz_pos = h_init;
    winDC->TextOut(horiz_pos, vert_pos, ZText, TLen);

    // The font leaves the context before it is deleted.
    winDC->RestoreFont();
    winDC->RestoreDC(-1);
}

void ZTextUtils::Pulsate(int PR, int PG, int PB, int Show) {
    // Channels step modulo 256; the one direction bounces when any stepped channel hits a bound.
    if (PR)
        VRed = uint8(VRed + Color_Direction);
    if (PG)
        VGreen = uint8(VGreen + Color_Direction);
    if (PB)
        VBlue = uint8(VBlue + Color_Direction);
    if ((PR && (VRed == 255 || VRed == 0)) || (PG && (VGreen == 255 || VGreen == 0)) ||
        (PB && (VBlue == 255 || VBlue == 0)))
        Color_Direction = -Color_Direction;

    Text_Color = TColor(VRed, VGreen, VBlue);

    if (Show) {
        winDC->SaveDC();
        winDC->SetTextColor(Text_Color);
        TFont ZFont(&TheFont);
        winDC->SelectObject(ZFont);
        winDC->TextOut(horiz_pos, vert_pos, ZText, TLen);
        winDC->RestoreFont();
        winDC->RestoreDC(-1);
    }
}

int ZTextUtils::AI_Interface() {
    int Fade_Done = 0;

    AI_Clock++;
    if (AI_Clock <= AI_Intro)
        return 0;

    winDC->SaveDC();
    TFont ZFont(&TheFont);
    winDC->SelectObject(ZFont);

    // The line finished on the previous call: the next one begins below it, after its pause.
    if (APindex == ALen[ALindex]) {
        APindex = 0;
        ALindex++;
        vert_pos += AI_LINE_SPACING;
        AI_Line = 0;
    }
    // All lines typed: fade the block, from the top again.
    if (ALindex == AI_LINES_SHOWN) {
        ALindex = 0;
        vert_pos = v_init;
        AI_Write = 1;
    }

    if (AI_Write) {
        AI_Fade++;
        if (AI_Fade == AI_FADE_STEPS + 1) {
            AI_Write = 0;
            Fade_Done = 1;
            AI_Clock = 0;
            AI_Fade = 0;
            VGreen = 255;
            Text_Color = TColor(VRed, 255, VBlue);
        } else {
            VGreen = uint8(VGreen - AI_FADE_DECREMENT);
            Text_Color = TColor(VRed, VGreen, VBlue);
            winDC->SetTextColor(Text_Color);
            for (int j = 0; j < AI_LINES_SHOWN; j++)
                winDC->TextOut(horiz_pos, vert_pos + AI_LINE_SPACING * j, AI_Msg[j], ALen[j]);
        }
    } else {
        AI_Line++;
        if (AI_Line > AI_LINE_PAUSE) {
            // The whole revealed part again, one character longer.
            winDC->SetTextColor(Text_Color);
            APindex++;
            winDC->TextOut(horiz_pos, vert_pos, AI_Msg[ALindex], APindex);
        }
    }

    winDC->RestoreFont();
    winDC->RestoreDC(-1);
    return Fade_Done;
}
