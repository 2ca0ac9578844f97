// The host's file chooser: the entries of one folder under the chosen filter, a name field that
// takes a name exactly as it is typed (it completes nothing and never rewrites what is typed),
// OK and Cancel.  An absolute name is taken as it stands, any other name in the folder shown; a
// name of a folder opens that folder instead.
#include "platform/fltk/fltk_host.h"

#include "platform/file_path.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FltkHost {

namespace {

// The folder with every link, "." and ".." resolved; empty when it is none.
std::string resolvedFolder(const std::string &path)
{
    if (!isFolder(path))
        return std::string();
    char *resolved = realpath(path.c_str(), nullptr);
    const std::string folder = resolved ? resolved : std::string();
    std::free(resolved);
    return folder;
}

std::string currentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// "Name|*.a;*.b|Name|*.*||" as pairs of a name and an FLTK pattern ("*.{a,b}", "*" for all files).
std::vector<std::pair<std::string, std::string>> filterPatterns(const std::string &filter)
{
    std::vector<std::pair<std::string, std::string>> patterns;
    std::size_t at = 0;
    while (at < filter.size()) {
        const std::size_t bar = filter.find('|', at);
        if (bar == std::string::npos || bar == at)
            break;
        const std::size_t end = filter.find('|', bar + 1);
        const std::string spec = filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
        std::string exts;
        bool all = false;
        std::size_t s = 0;
        while (s < spec.size()) {
            const std::size_t semi = spec.find(';', s);
            const std::string one = spec.substr(s, semi == std::string::npos ? std::string::npos : semi - s);
            if (one == "*" || one == "*.*")
                all = true;
            else if (one.rfind("*.", 0) == 0)
                exts += (exts.empty() ? "" : ",") + one.substr(2);
            s = semi == std::string::npos ? spec.size() : semi + 1;
        }
        patterns.emplace_back(filter.substr(at, bar - at), all || exts.empty() ? "*" : "*.{" + exts + "}");
        at = end == std::string::npos ? filter.size() : end + 1;
    }
    if (patterns.empty())
        patterns.emplace_back("All Files", "*");
    return patterns;
}

// A menu item's label shows as written: '/' would make a submenu, '&' a shortcut, '@' a symbol.
std::string menuLabel(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '/' || c == '\\' ? std::string("\\") + c
               : c == '&'             ? std::string("&&")
               : c == '@'             ? std::string("@@")
                                      : std::string(1, c);
    return out;
}

class CChooserWindow : public Fl_Double_Window {
public:
    CChooserWindow(const std::string &title, const std::string &filter, const std::string &startFolder)
        : Fl_Double_Window(520, 400), patterns(filterPatterns(filter))
    {
        copy_label(title.c_str());
        showChoice = new Fl_Choice(60, 10, 450, 25, "Show:");
        for (const auto &p : patterns)
            showChoice->add(menuLabel(p.first).c_str());
        showChoice->value(0);
        showChoice->callback(&CChooserWindow::showChanged, this);
        list = new Fl_File_Browser(10, 45, 500, 265);
        list->type(FL_HOLD_BROWSER);
        list->callback(&CChooserWindow::listClicked, this);
        name = new Fl_Input(80, 320, 430, 25, "Filename:");
        name->when(FL_WHEN_ENTER_KEY_ALWAYS);
        name->callback(&CChooserWindow::nameEntered, this);
        Fl_Return_Button *ok = new Fl_Return_Button(330, 360, 85, 28, "OK");
        ok->callback(&CChooserWindow::nameEntered, this);
        Fl_Button *cancel = new Fl_Button(425, 360, 85, 28, "Cancel");
        cancel->callback(&CChooserWindow::cancelled, this);
        end();
        resizable(list);
        // Escape and the window's close button cancel.
        callback(&CChooserWindow::cancelled, this);
        open(startFolder);
    }

    // Lists the folder and shows it in the name field, wholly selected: typing replaces it, End
    // and a name add the name to it.
    void open(const std::string &path)
    {
        folder = path;
        list->filter(patterns[std::size_t(showChoice->value())].second.c_str());
        list->load(folder.c_str());
        name->value(inFolder(folder, "").c_str());
        name->position(name->size(), 0);
    }

    // The name as typed, in the folder shown unless it is absolute.
    std::string typedPath() const
    {
        const std::string typed = name->value();
        if (typed.empty() || typed[0] == '/')
            return typed;
        return inFolder(folder, typed);
    }

    // Takes the name: a folder opens, anything else is chosen.
    void take()
    {
        const std::string path = typedPath();
        if (path.empty())
            return;
        const std::string into = resolvedFolder(path);
        if (!into.empty()) {
            open(into);
            return;
        }
        chosen = path;
        hide();
    }

    static void nameEntered(Fl_Widget *, void *self) { static_cast<CChooserWindow *>(self)->take(); }

    static void cancelled(Fl_Widget *, void *self)
    {
        CChooserWindow &w = *static_cast<CChooserWindow *>(self);
        w.chosen.clear();
        w.hide();
    }

    static void showChanged(Fl_Widget *, void *self)
    {
        CChooserWindow &w = *static_cast<CChooserWindow *>(self);
        const std::string typed = w.name->value();
        w.open(w.folder);
        w.name->value(typed.c_str());
    }

    // A click on an entry puts its name into the field; a double click takes it.
    static void listClicked(Fl_Widget *, void *self)
    {
        CChooserWindow &w = *static_cast<CChooserWindow *>(self);
        const int line = w.list->value();
        if (line < 1 || w.list->text(line) == nullptr)
            return;
        std::string entry = w.list->text(line);
        const bool isDir = !entry.empty() && entry.back() == '/';
        if (isDir)
            entry.pop_back();
        const std::string path = inFolder(w.folder, entry);
        w.name->value((isDir ? path + "/" : path).c_str());
        if (Fl::event_clicks() > 0)
            w.take();
    }

    std::vector<std::pair<std::string, std::string>> patterns;
    Fl_Choice *showChoice = nullptr;
    Fl_File_Browser *list = nullptr;
    Fl_Input *name = nullptr;
    std::string folder;
    std::string chosen;
};

}  // namespace

Fl_Input *fileChooserField(Fl_Window *window)
{
    CChooserWindow *chooser = dynamic_cast<CChooserWindow *>(window);
    return chooser ? chooser->name : nullptr;
}

std::string showFileChooser(const std::string &title, const std::string &filter, std::string &folder)
{
    std::string start = resolvedFolder(folder);
    if (start.empty())
        start = resolvedFolder(currentFolder());
    if (start.empty())
        start = "/";
    CChooserWindow window(title, filter, start);
    window.set_modal();
    window.show();
    window.name->take_focus();
    while (window.shown())
        Fl::wait();
    folder = window.chosen.empty() ? window.folder : folderOf(window.chosen);
    return window.chosen;
}

}  // namespace FltkHost
