#include "tool/about_box.h"

#include <cstdio>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "tool/plugin_objects.h"

namespace {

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
    std::snprintf(text, sizeof(text), "%s %1i.%1i", "Velmora", 1, 1);
    version = text;
    mailCaption = email;
    webCaption = website;
    updateCaption = update;
}

bool CDlgVerod_InfoAbout::onMailTo() { return openWithDesktop("mailto:" + email + "?subject=Velmora support"); }
bool CDlgVerod_InfoAbout::onWebsite() { return openWithDesktop(website); }
bool CDlgVerod_InfoAbout::onUpdate() { return openWithDesktop(update); }
