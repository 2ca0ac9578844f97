#pragma once
// The plug-in as the host knows it: the plug-in object, its one command "Velmora", the
// application object and the information functions about the maker.  The program builds the
// three objects in this order (plug-in, command, application), runs the command and destroys
// them in reverse order; nothing is loaded as a module.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/host.h"

class CVelmoraDlg;

typedef std::array<std::uint8_t, 16> PlugInUuid;

// The maker's data (our own values).
int VerodPlugInSdkVersion();
const char *VerodPlugInDeveloperOrganization();
const char *VerodPlugInDeveloperAddress();
const char *VerodPlugInDeveloperCountry();
const char *VerodPlugInDeveloperPhone();
const char *VerodPlugInDeveloperFax();
const char *VerodPlugInDeveloperEmail();
const char *VerodPlugInDeveloperWebsite();
const char *VerodPlugInUpdateURL();

class CVelmoraPlugIn {
public:
    CVelmoraPlugIn();
    PlugInUuid PlugInIdentifier() const;
    std::string PlugInTitle() const { return "Velmora by Tarvo"; }
    const std::string &PlugInBuildText() const { return buildText; }
    // Switches the active view to the OpenGL engine ("failed to set OpenGL" with the plug-in
    // title when it cannot); true.
    bool OnLoadPlugIn(Host::CApp &host);

    const std::string settingsPath;

private:
    std::string buildText;
};

class CCommandVelmora {
public:
    ~CCommandVelmora();
    PlugInUuid CommandIdentifier() const;
    std::string CommandName() const { return "Velmora"; }
    std::string LocalCommandText() const { return "Velmora"; }
    // Interactive: opens the tool window, or brings the open one forward (one window at a
    // time); scripted: prints that the command is under construction.  Then the OpenGL engine
    // ("failed to set OpenGL", caption "Telmora").  0.
    int Execute(Host::CApp &host, bool interactive);
    // The open tool window, null when none; a destroyed window is deleted here.
    CVelmoraDlg *openWindow();
    // How often a run found the window open and activated it.
    int activations() const { return activationCount; }

private:
    std::unique_ptr<CVelmoraDlg> window;
    int activationCount = 0;
};

// The application object of the plug-in: nothing of its own.
class CVelmoraApp {};

// Sets the active view's viewport to the OpenGL engine; on failure the box with the caption.
bool setOpenGLEngine(Host::CApp &host, const std::string &caption);
