// The host's dialog windows: the widgets of a dialog model kept in step with it, their captions
// sized to fit the places made for a smaller font, the labels that show texts as written, and the
// message boxes.
#include "platform/fltk/fltk_host.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/message_box.h"

namespace FltkHost {

std::string labelAsWritten(const std::string &text, bool shortcutMarks)
{
    std::string out;
    for (char c : text)
        out += c == '@' ? std::string("@@") : c == '&' && shortcutMarks ? std::string("&&") : std::string(1, c);
    return out;
}

namespace {

// A little wider than the dialog font's units: FLTK's font runs wider than the one the places
// were made for.
int px(int dialogUnits) { return dialogUnits * 7 / 4; }
int py(int dialogUnits) { return dialogUnits * 13 / 8; }

using Model = Platform::CDialogModel;

bool isButton(Model::Kind kind)
{
    return kind == Model::PushButton || kind == Model::BitmapButton || kind == Model::DefaultButton ||
           kind == Model::CheckBox || kind == Model::RadioButton;
}

std::string label(const std::string &caption, Model::Kind kind) { return labelAsWritten(caption, isButton(kind)); }

// The width FLTK gives the label inside its widget: beside the mark of a check box or radio
// button, 3 pixels in from the frame of boxes, inside the frame of buttons.
int labelRoom(const Fl_Widget &w, Model::Kind kind)
{
    const int frame = Fl::box_dw(w.box());
    switch (kind) {
    case Model::CheckBox:
    case Model::RadioButton:
        return w.w() - frame - w.labelsize() - 4;
    case Model::GroupBox:
    case Model::StaticText:
        return w.w() - frame - 6;
    default:
        return w.w() - frame;
    }
}

// The caption as the widget's label, in the largest size from 12 down to 8 points at which it
// fits its room: the dialog's places were made for a smaller font than FLTK's.
void setCaption(Fl_Widget &w, Model::Kind kind, const std::string &caption)
{
    w.copy_label(label(caption, kind).c_str());
    fl_open_display();
    for (int size = 12;; --size) {
        w.labelsize(size);
        fl_font(w.labelfont(), size);
        if (size <= 8 || fl_width(caption.c_str()) <= labelRoom(w, kind))
            break;
    }
}

}  // namespace

CDialogWindow::CDialogWindow(Platform::CDialogModel &model, const std::string &caption, int width, int height,
                             std::function<void(int)> clicked, std::function<void()> closing)
    : model(model), clicked(std::move(clicked)), closing(std::move(closing))
{
    win = new Fl_Double_Window(px(width), py(height), caption.c_str());
    win->copy_label(caption.c_str());
    using Model = Platform::CDialogModel;
    for (int id : model.ids()) {
        const Model::Control &c = model.at(id);
        const int x = px(c.x), y = py(c.y), w = px(c.width), h = py(c.height);
        Fl_Widget *widget = nullptr;
        switch (c.kind) {
        case Model::PushButton:
        case Model::BitmapButton:
            widget = new Fl_Button(x, y, w, h);
            break;
        case Model::DefaultButton:
            // Enter presses it; no return arrow, which would leave the caption too little room.
            widget = new Fl_Button(x, y, w, h);
            static_cast<Fl_Button *>(widget)->shortcut(FL_Enter);
            break;
        case Model::CheckBox:
            widget = new Fl_Check_Button(x, y, w, h);
            break;
        case Model::RadioButton:
            widget = new Fl_Round_Button(x, y, w, h);
            break;
        case Model::GroupBox: {
            Fl_Box *box = new Fl_Box(FL_ENGRAVED_FRAME, x, y, w, h, nullptr);
            box->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
            widget = box;
            break;
        }
        case Model::StaticText: {
            Fl_Box *box = new Fl_Box(x, y, w, h);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            widget = box;
            break;
        }
        case Model::DropDownList: {
            Fl_Input_Choice *choice = new Fl_Input_Choice(x, y, w, py(14));
            for (const std::string &e : c.entries)
                choice->add(e.c_str());
            widget = choice;
            break;
        }
        case Model::ProgressBar:
            widget = new Fl_Progress(x, y, w, h);
            static_cast<Fl_Progress *>(widget)->selection_color(FL_BLUE);
            break;
        }
        setCaption(*widget, c.kind, c.caption);
        if (c.kind != Model::GroupBox && c.kind != Model::StaticText && c.kind != Model::ProgressBar)
            widget->callback(&CDialogWindow::widgetCallback, this);
        widgets.emplace_back(id, widget);
    }
    win->end();
    win->callback(&CDialogWindow::closeCallback, this);
    for (int id : model.ids())
        refresh(id);
    model.onChange = [this](int id) { refresh(id); };
}

CDialogWindow::~CDialogWindow()
{
    model.onChange = nullptr;
    delete win;
}

void CDialogWindow::show() { win->show(); }
void CDialogWindow::hide() { win->hide(); }
bool CDialogWindow::shown() const { return win->shown() && win->visible(); }

Fl_Widget *CDialogWindow::widget(int id)
{
    for (auto &w : widgets)
        if (w.first == id)
            return w.second;
    return nullptr;
}

void CDialogWindow::refresh(int id)
{
    Fl_Widget *w = widget(id);
    if (w == nullptr)
        return;
    using Model = Platform::CDialogModel;
    const Model::Control &c = model.at(id);
    if (c.enabled)
        w->activate();
    else
        w->deactivate();
    switch (c.kind) {
    case Model::CheckBox:
    case Model::RadioButton:
        static_cast<Fl_Button *>(w)->value(c.value);
        setCaption(*w, c.kind, c.caption);
        break;
    case Model::DropDownList:
        static_cast<Fl_Input_Choice *>(w)->value(c.text.c_str());
        break;
    case Model::ProgressBar: {
        Fl_Progress *p = static_cast<Fl_Progress *>(w);
        p->minimum(float(c.low));
        p->maximum(float(c.high > c.low ? c.high : c.low + 1));
        p->value(float(c.position));
        break;
    }
    default:
        if (c.kind != Model::GroupBox)
            setCaption(*w, c.kind, c.caption);
        break;
    }
    w->redraw();
}

void CDialogWindow::widgetCallback(Fl_Widget *w, void *self)
{
    CDialogWindow &d = *static_cast<CDialogWindow *>(self);
    for (auto &entry : d.widgets) {
        if (entry.second != w)
            continue;
        using Model = Platform::CDialogModel;
        Model::Control &c = d.model.at(entry.first);
        if (c.kind == Model::DropDownList) {
            // A chosen entry or a typed text; lists have no handler of their own.
            const std::string text = static_cast<Fl_Input_Choice *>(w)->value();
            const auto it = std::find(c.entries.begin(), c.entries.end(), text);
            if (it != c.entries.end())
                d.model.select(entry.first, int(it - c.entries.begin()));
            else
                d.model.typeText(entry.first, text);
            return;
        }
        if (c.kind == Model::CheckBox || c.kind == Model::RadioButton)
            c.value = static_cast<Fl_Button *>(w)->value();
        if (d.clicked)
            d.clicked(entry.first);
        return;
    }
}

void CDialogWindow::closeCallback(Fl_Widget *, void *self)
{
    CDialogWindow &d = *static_cast<CDialogWindow *>(self);
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape && !d.closing) {
        d.hide();
        return;
    }
    if (d.closing)
        d.closing();
    else
        d.hide();
}

int showMessageBox(const std::string &text, const std::string &caption, unsigned type)
{
    struct Choice {
        const char *label;
        int answer;
    };
    // The buttons from the left: Yes, No, Cancel; Yes, No; or OK alone.
    static const Choice buttons[] = {{"Yes", Platform::IDYES}, {"No", Platform::IDNO}, {"Cancel", Platform::IDCANCEL},
                                     {"OK", Platform::IDOK}};
    const Choice *choices = buttons;
    int choiceCount = 3;
    switch (type & 0xF) {
    case Platform::MB_YESNOCANCEL:
        break;
    case Platform::MB_YESNO:
        choiceCount = 2;
        break;
    default:
        choices = buttons + 3;
        choiceCount = 1;
        break;
    }
    const int defaultChoice = std::min(int((type >> 8) & 0xF), choiceCount - 1);
    // What Escape and the window's close button answer; also the answer of a box hidden from
    // outside.
    int answer = Platform::dismissedAnswer(type);

    // The text as written ('@' would start a symbol), wrapped at 400 pixels, beside the icon.
    const std::string shown = labelAsWritten(text, false);
    fl_open_display();
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int textW = 400, textH = 0;
    fl_measure(shown.c_str(), textW, textH, 0);
    textW = std::max(textW, 120);
    textH = std::max(textH, 50);
    const int buttonW = 90, buttonH = 25, gap = 10, icon = 50;
    const int buttonsW = choiceCount * (buttonW + gap) - gap;
    const int width = std::max(gap + icon + gap + textW + gap, gap + buttonsW + gap);
    const int height = gap + textH + gap + buttonH + gap;
    std::unique_ptr<Fl_Window> win(new Fl_Window(width, height));
    win->copy_label(caption.empty() ? "Velmora" : caption.c_str());
    Fl_Box *mark = new Fl_Box(gap, gap, icon, icon, (type & Platform::MB_ICONQUESTION) ? "?" : "i");
    mark->box(FL_THIN_UP_BOX);
    mark->labelfont(FL_TIMES_BOLD);
    mark->labelsize(34);
    mark->color(FL_WHITE);
    mark->labelcolor(FL_BLUE);
    Fl_Box *message = new Fl_Box(gap + icon + gap, gap, textW, textH);
    message->copy_label(shown.c_str());
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    struct Pressed {
        int *answer;
        int value;
    };
    std::vector<Pressed> pressed(static_cast<size_t>(choiceCount));
    Fl_Button *defaultButton = nullptr;
    // The default button first: the one the focus starts on, besides taking Enter.
    for (int k = 0; k < choiceCount; ++k) {
        const int i = k == 0 ? defaultChoice : k <= defaultChoice ? k - 1 : k;
        const int x = width - gap - buttonsW + i * (buttonW + gap);
        Fl_Button *b = i == defaultChoice ? new Fl_Return_Button(x, height - gap - buttonH, buttonW, buttonH)
                                          : new Fl_Button(x, height - gap - buttonH, buttonW, buttonH);
        b->label(choices[i].label);
        pressed[i] = {&answer, choices[i].answer};
        b->callback(
            [](Fl_Widget *w, void *data) {
                const Pressed &p = *static_cast<Pressed *>(data);
                *p.answer = p.value;
                w->window()->hide();
            },
            &pressed[i]);
        if (i == defaultChoice)
            defaultButton = b;
    }
    win->end();
    // Escape and the close button put the box away with the answer that changes nothing.
    win->callback([](Fl_Widget *w, void *) { w->hide(); });
    win->set_modal();
    win->hotspot(defaultButton);
    win->show();
    while (win->shown())
        Fl::wait();
    return answer;
}

}  // namespace FltkHost
