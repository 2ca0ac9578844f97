/*
 * Stores controls in a map by id, plus a list of ids in first-added order; every setter edits the
 * stored control and then calls onChange through changed.
 */
#include "platform/dialog_model.h"

namespace Platform {

CDialogModel::Control &CDialogModel::add(int id, Kind kind, const std::string &caption, int x, int y, int width,
                                          int height)
{
    // Only a new id joins the order, so replacing a control keeps its place while all its fields
    // reset to their defaults.
    if (!controls.count(id))
        order.push_back(id);
    Control &c = controls[id];
    c = Control();
    c.id = id;
    c.kind = kind;
    c.caption = caption;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    return c;
}

CDialogModel::Control &CDialogModel::at(int id)
{
    auto it = controls.find(id);
    if (it != controls.end())
        return it->second;
    // Reset on every miss so that changes made through an unknown id never show in a later lookup.
    none = Control();
    return none;
}

const CDialogModel::Control &CDialogModel::at(int id) const
{
    auto it = controls.find(id);
    return it != controls.end() ? it->second : none;
}

void CDialogModel::select(int id, int i)
{
    Control &c = at(id);
    if (i >= 0 && i < int(c.entries.size())) {
        c.selection = i;
        c.text = c.entries[i];
    } else {
        c.selection = -1;
    }
    changed(id);
}

void CDialogModel::typeText(int id, const std::string &text)
{
    Control &c = at(id);
    c.selection = -1;
    c.text = text;
    changed(id);
}

void CDialogModel::setRange(int id, int low, int high)
{
    Control &c = at(id);
    c.low = low;
    c.high = high;
    c.position = low;
    c.step = 1;
    changed(id);
}

void CDialogModel::stepBar(int id)
{
    Control &c = at(id);
    c.position += c.step;
    // With low 0, high 100, step 10 and position 95, the step gives 105, which wraps to 5.
    if (c.position > c.high)
        c.position = c.low + (c.position - c.high);  // a bar that runs over starts again
    changed(id);
}

}  // namespace Platform
