#pragma once
// A dialog as data: its controls keyed by control id, each with a kind, a caption, a place in
// dialog units, an enabled flag, an integer value (check state, radio choice), a list with a
// selection or a typed text, and a progress bar's range and position.  Handlers change only the
// model; a window layer builds its widgets from it and shows what it holds.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Platform {

class CDialogModel {
public:
    enum Kind { PushButton, DefaultButton, CheckBox, RadioButton, GroupBox, StaticText, DropDownList, ProgressBar, BitmapButton };

    struct Control {
        int id = 0;
        Kind kind = PushButton;
        std::string caption;
        int x = 0, y = 0, width = 0, height = 0;  // dialog units
        bool enabled = true;
        int value = 0;                      // check boxes and radio buttons: 1 checked
        std::vector<std::string> entries;   // drop-down lists
        int selection = -1;                 // -1: a typed text (or nothing) instead
        std::string text;                   // the typed or selected text
        int low = 0, high = 100, position = 0, step = 10;  // progress bars
    };

    // Adds a control; ids are unique (an id given twice replaces the first).
    Control &add(int id, Kind kind, const std::string &caption, int x, int y, int width, int height);
    bool has(int id) const { return controls.count(id) != 0; }
    // The control of the id; a fresh unused control for an unknown id.
    Control &at(int id);
    const Control &at(int id) const;
    // The ids in the order the controls were added.
    const std::vector<int> &ids() const { return order; }

    void enable(int id, bool on) { at(id).enabled = on; changed(id); }
    bool isEnabled(int id) const { return at(id).enabled; }
    void setValue(int id, int v) { at(id).value = v; changed(id); }
    int value(int id) const { return at(id).value; }
    void setCaption(int id, const std::string &c) { at(id).caption = c; changed(id); }
    const std::string &caption(int id) const { return at(id).caption; }
    // Selects entry i of a list (its text becomes the text); -1 selects nothing.
    void select(int id, int i);
    // A typed text: no entry selected.
    void typeText(int id, const std::string &text);
    int selection(int id) const { return at(id).selection; }
    // Progress bars: range (position low, step 1), step once, position.
    void setRange(int id, int low, int high);
    void stepBar(int id);

    // Called after every change of a control (a window layer updates its widget).
    std::function<void(int id)> onChange;

private:
    void changed(int id)
    {
        if (onChange)
            onChange(id);
    }
    std::map<int, Control> controls;
    std::vector<int> order;
    Control none;
};

}  // namespace Platform
