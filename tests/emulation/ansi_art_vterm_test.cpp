// The real ANSI art of Debian's ansilove package drawn by our ANSI emulation and by libvterm,
// compared cell for cell (glyph, foreground, background, blink) at every line feed. libvterm
// reads UTF-8, so the art's CP437 bytes reach it as the glyphs they stand for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "emu_harness.h"
#include "platform/term/cp437.h"

#ifdef VR_HAVE_VTERM
#include <vterm.h>
#endif

using namespace emu_test;
namespace fs = std::filesystem;

namespace {

const char ArtDir[] = "/usr/share/doc/ansilove/examples";
constexpr int Rows = 24;

std::vector<std::string> ArtFiles()
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto &entry : fs::recursive_directory_iterator(ArtDir, ec)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".ans" || ext == ".ANS")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

#ifdef VR_HAVE_VTERM

// What libvterm is given for one byte of the art, outside a sequence: CP437 glyphs as UTF-8,
// and the controls that a PC's ANSI driver draws as glyphs likewise. A form feed clears the
// screen and homes the cursor on a PC; libvterm takes it as a line feed, so it is given that.
std::string ForVterm(uint8_t b, bool inSequence)
{
    std::string out;
    if (inSequence || (b >= 0x20 && b < 0x7F) || b == 27 || b == 13 || b == 10 || b == 8 ||
        b == 9 || b == 7 || b == 0)
        out += char(b);
    else if (b == 12)
        out = "\x1b[2J\x1b[H";
    else
        out = Cp437BytesToUtf8(reinterpret_cast<const char *>(&b), 1);
    return out;
}

// Colour numbers of ESC [ 30-37 m in PC order.
constexpr int PcOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Cell {
    char32_t glyph;
    int fg, bg, blink;
    bool operator==(const Cell &) const = default;
};

Cell VtermCell(VTermScreen *screen, int row, int col)
{
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
    auto index = [](const VTermColor &colour, int fallback) {
        return VTERM_COLOR_IS_INDEXED(&colour) ? int(colour.indexed.idx) : fallback;
    };
    int fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? 7 : index(c.fg, 7);
    int bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? 0 : index(c.bg, 0);
    if (c.attrs.bold && fg < 8) fg += 8;
    fg = PcOf[fg & 7] | (fg & 8);
    bg = PcOf[bg & 7];
    if (c.attrs.reverse) std::swap(fg, bg);
    return {c.chars[0] ? char32_t(c.chars[0]) : U' ', fg, bg, int(c.attrs.blink)};
}

Cell OurCell(int row, int col)
{
    uint8_t ch = TermScreen.cells[(row - 1) * TERM_ROW_BYTES + (col - 1) * 2];
    uint8_t attr = AttrAt(row, col);
    return {ch == 0 ? U' ' : Cp437ToUnicode(ch), attr & 0x0F, (attr >> 4) & 7, attr >> 7};
}

struct Comparison {
    int checkpoints = 0, cells = 0, differing = 0;
    int drawn = 0;   // cells with a glyph or colours of their own, so the match means something
    std::string first;
};

// Feeds the art to both, comparing the screens after every line feed and at the end. The
// art ends at its end mark (0x1A): what follows is its SAUCE record, which libvterm would
// draw and we do not; it is fed to ours alone, and the screens must still agree.
Comparison Compare(const std::string &art)
{
    Fresh(EMULATION_ANSI, Rows);
    Config.TerminalFg = 7;
    Config.TerminalBg = 0;
    VTerm *vt = vterm_new(Rows, TERM_COLS);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);

    Comparison result;
    auto check = [&] {
        ++result.checkpoints;
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= TERM_COLS; ++c) {
                ++result.cells;
                Cell ours = OurCell(r, c), theirs = VtermCell(screen, r - 1, c - 1);
                if (ours.glyph != U' ' || ours.fg != 7 || ours.bg != 0) ++result.drawn;
                if (ours == theirs) continue;
                if (result.differing++ == 0) {
                    char text[200];
                    std::snprintf(text, sizeof text,
                                  "line feed %d, row %d col %d: ours U+%04X %d/%d/%d, libvterm U+%04X %d/%d/%d",
                                  result.checkpoints, r, c, unsigned(ours.glyph), ours.fg, ours.bg, ours.blink,
                                  unsigned(theirs.glyph), theirs.fg, theirs.bg, theirs.blink);
                    result.first = text;
                }
            }
    };
    bool inSequence = false;
    size_t end = art.find('\x1a');
    for (unsigned char b : art.substr(0, end)) {
        Feed(std::string(1, char(b)));
        std::string out = ForVterm(b, inSequence);
        vterm_input_write(vt, out.data(), out.size());
        if (b == 27) inSequence = true;
        else if (inSequence && b != '[' && (b >= 0x40 && b <= 0x7E)) inSequence = false;
        if (b == 10) check();
    }
    check();
    // The end mark and the record behind it change nothing on our screen.
    if (end != std::string::npos) {
        Feed(art.substr(end));
        check();
    }
    vterm_free(vt);
    return result;
}

TEST(AnsiArtLikeLibvterm, TheAnsiloveSamplesDrawCellForCell)
{
    std::vector<std::string> files = ArtFiles();
    if (files.empty())
        GTEST_SKIP() << "no ANSI art under " << ArtDir << " (the ansilove package)";
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string art((std::istreambuf_iterator<char>(in)), {});
        Comparison c = Compare(art);
        std::printf("%-18s %6zu bytes %3d screens %7d cells (%6d drawn) %d differ %s\n",
                    fs::path(file).filename().c_str(), art.size(), c.checkpoints, c.cells, c.drawn,
                    c.differing, c.first.c_str());
        EXPECT_GT(c.drawn, c.cells / 10) << file << " drew too little to compare";
        EXPECT_EQ(c.differing, 0) << file << ": " << c.first;
    }
}

#else

TEST(AnsiArtLikeLibvterm, TheAnsiloveSamplesDrawCellForCell)
{
    GTEST_SKIP() << "built without libvterm";
}

#endif

}  // namespace
