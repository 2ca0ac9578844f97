/*
 * Supplies the plug-in's fixed identity: the maker data, identifiers parsed from hex text, and the
 * command. Run interactively, the command opens one tool window at a time; run from a script, it
 * prints a notice. Both loading and the command try to switch the active view to OpenGL and report
 * a failure in a message box.
 */
#include "tool/plugin_objects.h"

#include <cstdio>

#include "platform/build_stamp.h"
#include "platform/message_box.h"
#include "tool/velmora_dlg.h"

int VerodPlugInSdkVersion() { return 200211190; }
const char *VerodPlugInDeveloperOrganization() { return "Tarvo GmbH"; }
const char *VerodPlugInDeveloperAddress() { return "Werkstrasse 12, 70565 Stuttgart"; }
const char *VerodPlugInDeveloperCountry() { return "Germany"; }
const char *VerodPlugInDeveloperPhone() { return "+49 711 555 0100"; }
const char *VerodPlugInDeveloperFax() { return "+49 711 555 0199"; }
const char *VerodPlugInDeveloperEmail() { return "support@velmora.example"; }
const char *VerodPlugInDeveloperWebsite() { return "https://velmora.example"; }
// The update address is the website, so the about box's website and update buttons open the same
// address.
const char *VerodPlugInUpdateURL() { return VerodPlugInDeveloperWebsite(); }

namespace {

// Reads hex digits in order, skipping any other character such as '-', and packs two per byte with
// the first in the high nibble. After 32 digits the rest is ignored. For example, "1f-2" gives
// bytes 0x1f, 0x02 and then zeros.
PlugInUuid uuidOf(const char *text)
{
    PlugInUuid id{};
    int k = 0;
    for (const char *p = text; *p && k < 32; ++p) {
        int v;
        if (*p >= '0' && *p <= '9')
            v = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            v = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            v = *p - 'A' + 10;
        else
            continue;
        id[k / 2] = std::uint8_t(id[k / 2] << 4 | v);
        ++k;
    }
    return id;
}

}  // namespace

bool setOpenGLEngine(Host::CApp &host, const std::string &caption)
{
    Host::CView *view = host.ActiveView();
    if (view && view->Viewport().SetDisplayEngine(Host::openGLEngine))
        return true;
    host.MessageBox("failed to set OpenGL", caption, Platform::MB_OK);
    return false;
}

CVelmoraPlugIn::CVelmoraPlugIn()
    : settingsPath("Plug-Ins\\A4D2C7E0-3B19-4F6A-9E82-0C57D1B3F948\\Settings"),
      buildText(std::string(buildDate()) + "  " + buildTime())
{
}

PlugInUuid CVelmoraPlugIn::PlugInIdentifier() const { return uuidOf("A4D2C7E0-3B19-4F6A-9E82-0C57D1B3F948"); }

// The result of the engine switch is ignored; loading always succeeds.
bool CVelmoraPlugIn::OnLoadPlugIn(Host::CApp &host)
{
    setOpenGLEngine(host, PlugInTitle());
    return true;
}

CCommandVelmora::~CCommandVelmora() = default;

PlugInUuid CCommandVelmora::CommandIdentifier() const { return uuidOf("e2a7c913-6f04-4d8b-9c1e-573b0da4f286"); }

CVelmoraDlg *CCommandVelmora::openWindow()
{
    // A window that destroyed itself is freed here, so a closed window is never shown again.
    if (window && window->isDestroyed())
        window.reset();
    return window.get();
}

int CCommandVelmora::Execute(Host::CApp &host, bool interactive)
{
    if (interactive) {
        if (openWindow()) {
            ++activationCount;
            window->OnShowWindow(true);
        } else {
            window.reset(new CVelmoraDlg(host));
            window->OnInitDialog();
            window->OnShowWindow(true);
        }
    } else {
        char line[128];
        std::snprintf(line, sizeof(line), "The \"%s\" command is under construction.\n", CommandName().c_str());
        host.Print(line);
    }
    setOpenGLEngine(host, "Telmora");
    return 0;
}
