#pragma once
// The about box: the maker's data of the plug-in's information functions, the product version
// and three buttons that open the support mail, the web site and the update address with the
// desktop's default handler.

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_model.h"

// Opens a text (an address) with the desktop's handler; the argument vector of the opener
// program.  The default runs "xdg-open <text>" by fork and exec without waiting; false when it
// could not start.
typedef std::function<bool(const std::vector<std::string> &arguments)> DesktopOpener;
DesktopOpener setDesktopOpener(DesktopOpener opener);

class CDlgVerod_InfoAbout {
public:
    std::string address, organisation, country, fax, phone, version, email, website, update;
    // Captions of the three buttons (mail, web, update).
    std::string mailCaption, webCaption, updateCaption;

    // Fills the fields from the information functions; version "Velmora " and the first two
    // numbers of the product's version (platform/build_stamp.h), "Velmora 1.1".
    void OnInitDialog();
    // The box as a dialog model (resource 6007, 176 x 203 dialog units, caption "About Tarvo")
    // showing the fields.
    void buildModel(Platform::CDialogModel &model) const;
    // A click in the box: the three address buttons open their address, Close (2) answers true.
    bool onClick(int id);
    bool onMailTo();   // "mailto:" + e-mail + "?subject=Velmora support", unescaped
    bool onWebsite();
    bool onUpdate();
};
