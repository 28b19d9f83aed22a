#include "xferwin/xfer_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_draw.H>

// A static text that draws its text as it is: a file name holding '@' is no symbol.
class XferText : public Fl_Widget {
public:
    XferText(int x, int y, int w, int h, const char *text) : Fl_Widget(x, y, w, h)
    {
        text_ = text;
        labelfont(FL_HELVETICA);
    }
    void Set(const std::string &text)
    {
        if (text != text_) {
            text_ = text;
            redraw();
        }
    }
    const std::string &Text() const { return text_; }

protected:
    void draw() override
    {
        fl_push_clip(x(), y(), w(), h());
        fl_color(color());
        fl_rectf(x(), y(), w(), h());
        fl_font(labelfont(), labelsize());
        fl_color(FL_BLACK);
        fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_CENTER | FL_ALIGN_CLIP, nullptr, 0);
        fl_pop_clip();
    }

private:
    std::string text_;
};

namespace {

// Dialog units of a 10-point Helvetica at 96 dpi: a quarter of the 7-pixel average character
// width across, an eighth of the 16-pixel character cell down.
constexpr int DlgWidth = 215, DlgHeight = 88;
int PxX(int du) { return du * 7 / 4; }
int PxY(int du) { return du * 2; }
constexpr int FontPx = 13;

struct Rect { int x, y, w, h; };

// Dialog positions count from the lower left corner.
Rect ToPixels(int x, int y, int w, int h)
{
    return {PxX(x), PxY(DlgHeight - (y + h)), PxX(w), PxY(h)};
}

// A group box: an engraved frame with its title set into the top edge.
class GroupFrame : public Fl_Widget {
public:
    GroupFrame(Rect r, const char *title) : Fl_Widget(r.x, r.y, r.w, r.h, title) {}

protected:
    void draw() override
    {
        fl_font(FL_HELVETICA, FontPx);
        int half = fl_height() / 2;
        draw_box(FL_ENGRAVED_FRAME, x(), y() + half, w(), h() - half, color());
        int tw = static_cast<int>(fl_width(label())) + 6;
        fl_color(color());
        fl_rectf(x() + 8, y(), tw, fl_height());
        fl_color(FL_BLACK);
        fl_draw(label(), x() + 11, y(), tw, fl_height(), FL_ALIGN_LEFT, nullptr, 0);
    }
};

// A slider the user cannot move.
class ReadOnlySlider : public Fl_Slider {
public:
    ReadOnlySlider(Rect r) : Fl_Slider(r.x, r.y, r.w, r.h) {}
    int handle(int) override { return 0; }
};

// Texts lower than the font keep their centre line and grow to fit it.
XferText *AddText(Rect r, const char *text)
{
    constexpr int MinHeight = FontPx + 4;
    if (r.h < MinHeight) {
        r.y -= (MinHeight - r.h) / 2;
        r.h = MinHeight;
    }
    auto *t = new XferText(r.x, r.y, r.w, r.h, text);
    t->labelsize(FontPx);
    return t;
}

// The program's icon: a down arrow over a disk line, drawn here rather than loaded.
const Fl_RGB_Image &Icon()
{
    static unsigned char pixels[32 * 32 * 3];
    static Fl_RGB_Image image(pixels, 32, 32, 3);
    static bool drawn = false;
    if (!drawn) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                bool shaft = x >= 13 && x <= 18 && y >= 3 && y <= 16;
                bool head = y >= 16 && y <= 24 && x >= 6 + (y - 16) && x <= 25 - (y - 16);
                bool base = y >= 27 && y <= 29 && x >= 4 && x <= 27;
                unsigned char *p = pixels + (y * 32 + x) * 3;
                bool fg = shaft || head || base;
                p[0] = fg ? 255 : 0;
                p[1] = fg ? 255 : 64;
                p[2] = fg ? 255 : 160;
            }
        drawn = true;
    }
    return image;
}

}

XferDialog XferLoadDialog()
{
    XferDialog dlg;
    Rect frame = ToPixels(143, 167, DlgWidth, DlgHeight);
    dlg.window = new Fl_Double_Window(frame.w, frame.h, XFER_TITLE);
    dlg.window->labelfont(FL_HELVETICA);
    dlg.window->labelsize(FontPx);
    new GroupFrame(ToPixels(7, 26, 201, 58), "Transfer");
    new GroupFrame(ToPixels(7, 5, 201, 18), "Errors");

    dlg.slider = new ReadOnlySlider(ToPixels(29, 56, 158, 8));
    dlg.slider->type(FL_HOR_FILL_SLIDER);
    dlg.slider->bounds(0, 99);  // 100 increments
    dlg.slider->selection_color(FL_DARK_BLUE);
    dlg.slider->value(0);
    dlg.name = AddText(ToPixels(19, 67, 178, 8), "");
    dlg.bytes = AddText(ToPixels(20, 39, 178, 8), "");
    dlg.time = AddText(ToPixels(19, 30, 178, 7), "");
    dlg.error = AddText(ToPixels(19, 9, 179, 6), "No errors have occured");
    dlg.window->end();
    dlg.window->icon(&Icon());
    return dlg;
}

void XferDlgProc(XferDialog &dlg, const XferPost &post)
{
    switch (post.msg) {
    case XM_PERCENT:
        dlg.slider->value(dlg.slider->clamp(post.percent));
        break;
    case XM_NAME: dlg.name->Set(post.text); break;
    case XM_BYTES: dlg.bytes->Set(post.text); break;
    case XM_TIME: dlg.time->Set(post.text); break;
    case XM_ERROR: dlg.error->Set(post.text); break;
    case XM_TITLE: dlg.window->copy_label(post.text.c_str()); break;
    case XM_CLEAR:
        for (XferText *t : {dlg.name, dlg.bytes, dlg.time, dlg.error})
            t->Set("");
        dlg.slider->value(0);
        dlg.window->copy_label(XFER_TITLE);
        break;
    default: break;
    }
}

std::string XferDumpDialog(const XferDialog &dlg)
{
    std::string out;
    out += "title: " + std::string(dlg.window->label() ? dlg.window->label() : "") + "\n";
    out += "101: " + std::to_string(static_cast<int>(dlg.slider->value())) + "\n";
    out += "102: " + dlg.name->Text() + "\n";
    out += "104: " + dlg.bytes->Text() + "\n";
    out += "103: " + dlg.time->Text() + "\n";
    out += "105: " + dlg.error->Text() + "\n";
    return out;
}
