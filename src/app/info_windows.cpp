// The two windows of the About menu: "Specifications " and "Authors ".
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "app/ids.h"
#include "app/shell.h"
#include "state/state.h"
#include "window/gui.h"
#include "pictures/numbers.h"

using namespace ids;

namespace {

// One entry per label of the Specifications window, top to bottom. Entry i becomes control
// kSpecificationLines.First + i at height 3 + 18 * i, so the 24 entries must match the 24 numbers
// 6000 to 6023; ShowSpecificationsWindow checks this at compile time.
constexpr std::array<const char*, 24> kSpecificationTexts = {
    "Commodore VIC-20 (1981), 16 Colors, 176x184, MOS Technology VIC, MOS Technology 6502, 1 MHz, 8-bit",
    "Atari ST (1985), 512 Colors, 320x200, 3-Bits DAC, 9-Bit RGB, Motorola 68000, 8 MHz, 16-bit",
    "Atari XE/XL (1985), 256 Colors, 160x192, ANTIC, MOS Technology 6502, 1.8 MHz, 8-bit",
    "Spec256 Emulator (1999), 256 Colors, 256x192 (by original ZX Spectrum), Z84C15 6502, 3.5 MHz, 8-bit",
    "Sam Coupé (1989), 128 Colors, 512x192, SAM ASIC, Z80B, 6 MHz, 8-bit",
    "Commodore 64/128 (1982), 16 Colors, 160x200, VIC-II, MOS Technology 6510, 1 MHz, 8-bit",
    "Commodore C-16 & Plus/4 (1984), 121 Colors, 320x200, TED, MOS Technology 8501, 0.89/1.76 MHz, 8-bit",
    "Apple II Series (1977), 15 Colors+Duplicite Gray, 140x192, MOS Technology 6502, 1 MHz, 8-bit, The first "
    "Personal 8-bit Computer Apple Computer",
    "Sharp MZ-800 (1984), 16 Colors, 320x200, GDG WHID 65040-032, Z80A, 3.55 MHz, 8-bit",
    "MSX Systems, MSX/MSX2 (1983/1985), 15 Colors+Duplicate Black/256 Colors, 256x192/256x212, Texas Instruments "
    "TMS9918, Z80A, 3.58 MHz, 8-bit",
    "ZX Spectrum (1982), 8 Colors+Bright Variant, 256x192, ULA, Z80A, 3.5 MHz, 8-bit",
    "Amstrad CPC (1984), 27 Colors, 160x200, Motorola 6845, Z80A, 4 MHz, 8-bit",
    "Amiga 500/1200 (1987), 64/4096,256/16777216 Colors, 1280x256/640x480, Motorola 68000/68020, 7.14 MHz, 16-bit",
    "Atari 2600 (1977), 128-Color Variation, 192x160, MOS 6507, 1.19 MHz, 8-bit",
    "Apple Macintosh II (1987), 16 Colors, 512x384, Motorola 68020, 16 MHz, The first Personal Computer Model of "
    "the Macintosh II Series in the Apple Macintosh Line",
    "Acorn Archimedes RISC OS (1987), 16 Colors, 800x600, 32-Bits",
    "BBC Micro (1981), 16 Colors, 320x256, MOS Technology 6502/6512, 2 MHz, Acorn Computers",
    "IBM CGA/EGA/VGA (1981/1984/1987), 16/64/256 Colors, 320x200/640x350/320x200, The first/second/standard "
    "graphics card IBM",
    "Intellivision (1979), 16 Colors, 159x96, GI CP1610, Home video game console",
    "Nintendo Entertainment System (1985), 48 Colors+6 Grays, 256x240, MOS Technology 6502, 8-bit",
    "Sega Master System (1986), 64 Colors, 256x192, Z80, 3.58 MHz, 8-bit",
    "Thomson Computers (1982), 16 Colors, 320x200, Motorola 6809, 1 MHz, 8-bit",
    "Game Boy (1989), 16 Colors, 160x144, Sharp x80, 4.19 MHz, Nintendo, 8-bit",
    "Mattel Aquarius (1983), 16 Colors, 80x72, Z80, 3.5 MHz, 8-bit",
};

// The four web addresses of the Authors window.
constexpr const char* kHomeAddress = "https://mosswick.example.org/";
// A line whose Address field points at one of these constants opens that link when clicked.
// Several lines may share one constant, as the first two link lines share kHomeAddress.
constexpr const char* kCreditsAddress = "https://mosswick.example.org/credits";
constexpr const char* kLibrariesAddress = "https://mosswick.example.org/libraries";
constexpr const char* kThanksAddress = "https://mosswick.example.org/thanks";

// One label of the Authors window: its control number, the top edge of the label in window pixels,
// its text and the link it opens. Labels are placed by Y and not by Id, so the ids may run out of
// sequence while the table order sets the creation order.
struct AuthorsLine {
    // Must lie in ids::kAuthorsLines; the static_assert after the table enforces this.
    std::int64_t Id;
    // Every label is 18 pixels high and spans the full 559-pixel width of the window, so only this
    // value sets its place.
    std::int64_t Y;
    const char* Text;
    const char* Address;  // nullptr: the line reports no clicks
};

// In the order of creation, top to bottom; the numbers are ids::kAuthorsLines.
constexpr std::array<AuthorsLine, 14> kAuthorsTexts = {{
    {6031, 8, "Mosswick 3.0  (x64)", nullptr},
    {6032, 40, "Made by the Mosswick developers", kHomeAddress},
    {6039, 58, "https://mosswick.example.org", kHomeAddress},
    {6035, 93, "Palettes of machines, games, films and paintings gathered by the Mosswick team", nullptr},
    {6036, 110, "Where the palettes come from: https://mosswick.example.org/credits", kCreditsAddress},
    {6033, 141, "Windows, menus and controls: Qt 6", nullptr},
    {6034, 158, "PNG pictures: libpng with zlib", nullptr},
    {6038, 175, "JPEG pictures: libjpeg-turbo", nullptr},
    {6040, 203, "JPEG 2000 codestreams: OpenJPEG", nullptr},
    {6044, 221, "Tested with GoogleTest, measured with Google Benchmark", nullptr},
    {6042, 250, "The libraries and their licences: https://mosswick.example.org/libraries", kLibrariesAddress},
    {6043, 268, "Everyone who helped: https://mosswick.example.org/thanks", kThanksAddress},
    {6037, 297, "Thanks to all who tried the palettes and sent pictures", nullptr},
    {6041, 328, "Enjoy the colours!", nullptr},
}};
// Fails the build if any line's Id falls outside 6031..6044. The 14 ids are distinct and the range
// holds 14 numbers, so each number of the range is used once.
static_assert(std::ranges::all_of(kAuthorsTexts,
                                  [](const AuthorsLine& line) { return kAuthorsLines.Contains(line.Id); }));

// Closes an information window and gives the window system a moment before the main
// window is rebuilt.
bool CloseInformationWindow(std::int64_t window) {
    // The frame is closed first, so the pause below comes between its removal and whatever the
    // caller builds next.
    CloseWindowFrame(window);
    // Fixed 20 ms pause. The result is true in every case, so both Show functions return true to
    // their callers.
    SleepMilliseconds(20);
    return true;
}

}  // namespace

// Runs its own modal loop. It creates the frame, the 24 centered labels and an OK button, then
// waits for events until the window is closed or OK is pressed, and ignores every other event.
bool ShowSpecificationsWindow() {
    // Tells the next BuildMainWindow to check again the effect boxes whose state fields are 1,
    // because the main window is rebuilt after this window closes.
    State.RestoreCheckBoxes = 1;
    CreateWindowFrame(kSpecificationsWindow, State.MainWindowX + 120, State.MainWindowY + 60, 797, 436,
                      " Specifications", 0);
    // Compile-time size check: 6000 + 24 - 1 = 6023, the last id of the range.
    static_assert(kSpecificationLines.First + std::ssize(kSpecificationTexts) - 1 == kSpecificationLines.Last);
    for (std::size_t i = 0; i < kSpecificationTexts.size(); ++i) {
        // Signed copy of the index for the id and position arithmetic. For i = 2 the label is
        // control 6002 at y = 3 + 36 = 39.
        const auto line = static_cast<std::int64_t>(i);
        CreateTextLabelWithStyle(kSpecificationLines.First + line, 1, 3 + 18 * line, 797, 18, kSpecificationTexts[i],
                                 LabelCentered);
    }
    // The OK button sits at the lower right of the 797 by 436 frame.
    CreatePushButton(kInformationOkButton, 702, 403, 80, 21, "OK");
    for (;;) {
        const int kind = WaitForEvent();
        // Any other event, including a click on a label, just goes back to waiting.
        if (kind == EventCloseWindow || (kind == EventControl && GetEventControl() == kInformationOkButton)) {
            break;
        }
    }
    return CloseInformationWindow(kSpecificationsWindow);
}

// Works like ShowSpecificationsWindow, but some labels open a link when clicked. A click on a link
// label is handled inside the loop, which keeps waiting; only a window close or OK ends it.
bool ShowAuthorsWindow() {
    State.RestoreCheckBoxes = 1;
    CreateWindowFrame(kAuthorsWindow, State.MainWindowX + 231, State.MainWindowY + 52, 559, 356, " Authors", 0);
    for (const AuthorsLine& line : kAuthorsTexts) {
        // Only labels that have an address report clicks, so a click on a plain label never
        // arrives as a control event.
        const unsigned style = LabelCentered | (line.Address != nullptr ? LabelReportsClicks : 0u);
        CreateTextLabelWithStyle(line.Id, 1, line.Y, 559, 18, line.Text, style);
    }
    // The 64 by 64 logo is placed at the upper left corner, over the centered labels' area.
    CreateImageViewWithStyle(kLogoView, 12, 12, 64, 64, kLogoImage, ViewSunken);
    CreatePushButton(kInformationOkButton, 470, 327, 80, 21, "OK");
    for (;;) {
        const int kind = WaitForEvent();
        if (kind == EventCloseWindow) {
            break;
        }
        if (kind == EventControl) {
            const std::int64_t control = GetEventControl();
            // The clicked control is compared with each line. The ids are distinct, so at most one
            // line matches.
            for (const AuthorsLine& line : kAuthorsTexts) {
                // A notice appears only when LaunchExternal returns false; a successful launch
                // gives no feedback here.
                if (line.Id == control && line.Address != nullptr && !LaunchExternal(line.Address)) {
                    // Without a browser the user can still copy the address.
                    ShowNotice(" Authors", std::string("No web browser could be opened for this link. Its address:\n\n") +
                                               line.Address);
                }
            }
            // OK is tested after the scan because its id is not one of the label ids.
            if (control == kInformationOkButton) {
                break;
            }
        }
    }
    return CloseInformationWindow(kAuthorsWindow);
}
