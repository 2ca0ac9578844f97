#pragma once
// The about box: the maker's data of the plug-in's information functions, the product version
// and three buttons that open the support mail, the web site and the update address with the
// desktop's default handler.

#include <functional>
#include <string>
#include <vector>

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

    // Fills the fields from the information functions; version "Velmora 1.1".
    void OnInitDialog();
    bool onMailTo();   // "mailto:" + e-mail + "?subject=Velmora support", unescaped
    bool onWebsite();
    bool onUpdate();
};
