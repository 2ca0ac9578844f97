/*
 * Fills an about box from the maker functions and the build's version numbers, lays it out as a
 * dialog model and opens its three addresses with the desktop. The opener is one process-wide
 * std::function behind a mutex. setDesktopOpener swaps it, and each open copies it under the lock
 * and calls it outside. An empty opener falls back to xdg-open.
 */
#include "tool/about_box.h"

#include <cstdio>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "platform/build_stamp.h"
#include "tool/plugin_objects.h"

namespace {

// Double fork: the child forks the opener and exits at once, so waitpid returns promptly and the
// grandchild leaves no zombie. True means only that the first fork succeeded.
bool xdgOpen(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A grandchild runs the opener, so that nobody waits for it and no zombie stays.
        if (fork() == 0) {
            execvp(argv[0], argv.data());
            _exit(127);
        }
        _exit(0);
    }
    if (child < 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return true;
}

std::mutex openerMutex;
DesktopOpener &installedOpener()
{
    static DesktopOpener opener;
    return opener;
}

// Calling the copy outside the lock keeps a slow opener, or one that calls setDesktopOpener, from
// blocking or deadlocking; both paths get the arguments {"xdg-open", text}.
bool openWithDesktop(const std::string &text)
{
    DesktopOpener opener;
    {
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = installedOpener();
    }
    const std::vector<std::string> arguments{"xdg-open", text};
    return opener ? opener(arguments) : xdgOpen(arguments);
}

}  // namespace

// Returns the previous opener; passing an empty function restores the xdg-open default.
DesktopOpener setDesktopOpener(DesktopOpener opener)
{
    std::lock_guard<std::mutex> lock(openerMutex);
    DesktopOpener previous = std::move(installedOpener());
    installedOpener() = std::move(opener);
    return previous;
}

void CDlgVerod_InfoAbout::OnInitDialog()
{
    organisation = VerodPlugInDeveloperOrganization();
    address = VerodPlugInDeveloperAddress();
    country = VerodPlugInDeveloperCountry();
    phone = VerodPlugInDeveloperPhone();
    fax = VerodPlugInDeveloperFax();
    email = VerodPlugInDeveloperEmail();
    website = VerodPlugInDeveloperWebsite();
    update = VerodPlugInUpdateURL();
    char text[64];
    // For major 2 and minor 13 the version reads as the product name, a space and "2.13"; the
    // button captions are the addresses themselves.
    std::snprintf(text, sizeof(text), "%s %1i.%1i", "Velmora", productVersionMajor(), productVersionMinor());
    version = text;
    mailCaption = email;
    webCaption = website;
    updateCaption = update;
}

bool CDlgVerod_InfoAbout::onMailTo() { return openWithDesktop("mailto:" + email + "?subject=Velmora support"); }
bool CDlgVerod_InfoAbout::onWebsite() { return openWithDesktop(website); }
bool CDlgVerod_InfoAbout::onUpdate() { return openWithDesktop(update); }

void CDlgVerod_InfoAbout::buildModel(Platform::CDialogModel &model) const
{
    using Model = Platform::CDialogModel;
    model.add(2, Model::DefaultButton, "Close", 7, 182, 162, 14);
    model.add(-1, Model::GroupBox, "", 7, 7, 162, 167);
    model.add(6035, Model::StaticText, version, 80, 16, 81, 11);
    model.add(6023, Model::StaticText, organisation, 11, 57, 94, 8);
    model.add(6022, Model::StaticText, address, 11, 67, 94, 8);
    model.add(6024, Model::StaticText, country, 11, 77, 94, 8);
    model.add(-2, Model::StaticText, "Fon", 11, 90, 16, 8);
    model.add(6025, Model::StaticText, phone, 42, 90, 76, 8);
    model.add(-3, Model::StaticText, "Fax", 11, 101, 16, 8);
    model.add(6026, Model::StaticText, fax, 42, 101, 76, 8);
    model.add(-4, Model::StaticText, "Website", 11, 124, 31, 8);
    model.add(6031, Model::PushButton, webCaption, 42, 122, 121, 12);
    model.add(-5, Model::StaticText, "Email", 11, 140, 22, 8);
    model.add(6030, Model::PushButton, mailCaption, 42, 138, 121, 12);
    model.add(-6, Model::StaticText, "PlugIn", 11, 156, 31, 8);
    model.add(6032, Model::PushButton, updateCaption, 42, 154, 121, 12);
}

// Returns whether the box closes: the three address buttons keep it open and ignore whether
// opening worked, and only Close (2) ends it.
bool CDlgVerod_InfoAbout::onClick(int id)
{
    switch (id) {
    case 6030:
        onMailTo();
        return false;
    case 6031:
        onWebsite();
        return false;
    case 6032:
        onUpdate();
        return false;
    default:
        return id == 2;
    }
}
