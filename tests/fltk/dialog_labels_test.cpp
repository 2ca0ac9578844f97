// The captions of the tool window and the about box as FLTK draws them: each inside its own
// widget in all three languages, and an e-mail address with its '@'.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <string>

#include "platform/dialog_model.h"
#include "platform/fltk/fltk_host.h"
#include "platform/language.h"
#include "platform/message_box.h"
#include "tool/about_box.h"
#include "tool/velmora_dlg.h"
#include "window_script.h"

namespace {

// Shows the window and waits until it is drawn.
void showAndDraw(FltkHost::CDialogWindow &dialog)
{
    dialog.show();
    for (int i = 0; i < 100 && !dialog.window()->visible(); ++i)
        Fl::wait(0.02);
    EXPECT_TRUE(dialog.window()->visible()) << "the dialog did not show within 2 s";
    dialog.window()->redraw();
    Fl::flush();
    Fl::check();
}

// The pixels of the window that differ from its background outside the rectangle, one pixel of
// edge allowed: what a label drew beyond its widget.
int pixelsOutside(Fl_Double_Window &win, int x, int y, int w, int h)
{
    win.make_current();
    uchar *image = fl_read_image(nullptr, 0, 0, win.w(), win.h());
    if (image == nullptr)
        return -1;
    const uchar *background = image + 3 * (win.w() * (win.h() - 1) + win.w() - 1);
    int n = 0;
    for (int py = 0; py < win.h(); ++py)
        for (int px = 0; px < win.w(); ++px) {
            if (px >= x - 1 && px <= x + w && py >= y - 1 && py <= y + h)
                continue;
            const uchar *p = image + 3 * (win.w() * py + px);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(background[c])) > 48) {
                    ++n;
                    break;
                }
        }
    delete[] image;
    return n;
}

}  // namespace

TEST(DialogLabels, EveryCaptionOfTheToolWindowStaysInsideItsWidget)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    const struct {
        const char *name;
        int language;
    } languages[] = {{"German", Platform::LANG_GERMAN}, {"English", Platform::LANG_ENGLISH}, {"Spanish", Platform::LANG_SPANISH}};
    for (const auto &language : languages) {
        const int id = language.language;
        Platform::setLanguageProvider([id] { return id; });
        Platform::CDialogModel model;
        buildVelmoraDialog(model);
        for (int control : model.ids())
            model.enable(control, true);  // dark captions
        FltkHost::CDialogWindow dialog(model, "Velmora", 107, 292, nullptr, nullptr);
        Fl_Double_Window &win = *dialog.window();
        // Room right of and below the dialog, where a caption running out of it would show.
        win.size(win.w() + 150, win.h() + 40);
        showAndDraw(dialog);
        for (int control : model.ids()) {
            if (model.caption(control).empty())
                continue;
            for (int other : model.ids())
                if (other != control)
                    dialog.widget(other)->hide();
            Fl_Widget &w = *dialog.widget(control);
            w.show();
            win.redraw();
            Fl::flush();
            EXPECT_EQ(pixelsOutside(win, w.x(), w.y(), w.w(), w.h()), 0)
                << language.name << " \"" << model.caption(control) << "\" at size " << w.labelsize();
            for (int other : model.ids())
                dialog.widget(other)->show();
        }
        dialog.hide();
    }
    Platform::setLanguageProvider(nullptr);
}

TEST(DialogLabels, CaptionsShowAsWritten)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    // The about box's mail button: the address with its '@', not a symbol after "support".
    CDlgVerod_InfoAbout about;
    about.OnInitDialog();
    Platform::CDialogModel box;
    about.buildModel(box);
    FltkHost::CDialogWindow aboutWindow(box, "About Tarvo", 176, 203, nullptr, nullptr);
    // The Spanish group box of the poly-lines: one ampersand (a box knows no shortcut marks).
    Platform::setLanguageProvider([] { return Platform::LANG_SPANISH; });
    Platform::CDialogModel model;
    buildVelmoraDialog(model);
    Platform::setLanguageProvider(nullptr);
    FltkHost::CDialogWindow toolWindow(model, "Velmora", 107, 292, nullptr, nullptr);
    const struct {
        Fl_Widget *widget;
        std::string shown;
    } cases[] = {{aboutWindow.widget(6030), "support@velmora.example"}, {toolWindow.widget(-1), "Polilíneas & Rejilla"}};
    for (const auto &c : cases) {
        ASSERT_NE(c.widget, nullptr);
        int w = 0, h = 0;
        c.widget->measure_label(w, h);
        fl_font(c.widget->labelfont(), c.widget->labelsize());
        EXPECT_NEAR(w, fl_width(c.shown.c_str()), 1.0) << c.shown << " as \"" << c.widget->label() << "\"";
    }
}

namespace {

// What the message box on the screen showed: the width of its text label as FLTK lays it out,
// and the width of the text as written.
struct ShownBox {
    std::string text;
    int labelWidth = -1, textWidth = -2;
    int tries = 0;
};

Fl_Widget *labelContaining(Fl_Widget *w, const std::string &part)
{
    return windowtest::findWidget(
        w, [&part](Fl_Widget *x) { return x->label() && std::string(x->label()).find(part) != std::string::npos; });
}

void measureShownBox(void *data)
{
    ShownBox &box = *static_cast<ShownBox *>(data);
    Fl_Window *modal = Fl::modal();
    Fl_Widget *label = modal ? labelContaining(modal, box.text.substr(0, 8)) : nullptr;
    if (label == nullptr && ++box.tries < 100) {
        Fl::repeat_timeout(0.05, measureShownBox, data);
        return;
    }
    if (label != nullptr) {
        int h = 0;
        box.labelWidth = 0;
        label->measure_label(box.labelWidth, h);
        fl_font(label->labelfont(), label->labelsize());
        box.textWidth = int(fl_width(box.text.c_str()) + 0.5);
    }
    if (modal)
        modal->hide();
}

}  // namespace

TEST(DialogLabels, MessageBoxesShowTheirTextAsWritten)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    FltkHost::CHost host;
    host.show();
    windowtest::CWindowWatch watch;
    const std::string texts[] = {"failed to read the grid. At line 3: expected a node record, found \"@1\".",
                                 "Mail to support@velmora.example & ask"};
    for (const std::string &text : texts)
        for (unsigned type : {unsigned(Platform::MB_OK), unsigned(Platform::MB_YESNO | Platform::MB_ICONQUESTION)}) {
            ShownBox box;
            box.text = text;
            Fl::add_timeout(0.05, measureShownBox, &box);
            host.MessageBox(text, "Velmora", type);
            Fl::remove_timeout(measureShownBox, &box);
            EXPECT_NEAR(box.labelWidth, box.textWidth, 1) << text << " type " << type;
        }
}
