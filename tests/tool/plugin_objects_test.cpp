// The plug-in, its command and the about box on the recording host.
#include <gtest/gtest.h>

#include "tool/about_box.h"
#include "tool/plugin_objects.h"
#include "tool_fixture.h"

// The recording host here has a single view. The first load must succeed and leave that view on
// the OpenGL engine without any box; the second load runs after the view has been told to refuse
// the engine.
TEST(PlugInObjects, LoadingSetsTheOpenGLEngineOrSaysItFailed)
{
    rechost::CRecordingHost host(1);
    CVelmoraPlugIn plugIn;
    EXPECT_TRUE(plugIn.OnLoadPlugIn(host));
    EXPECT_EQ(host.view(0).viewport.engine, Host::openGLEngine);
    EXPECT_TRUE(host.boxes.empty());

    // The same plug-in is loaded again on the same host. Its return value is not checked here,
    // only that exactly one box appears with the failure text and the plug-in's caption.
    host.view(0).viewport.refuseEngine = true;
    plugIn.OnLoadPlugIn(host);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "failed to set OpenGL");
    EXPECT_EQ(host.boxes[0].caption, "Velmora by Tarvo");
    // A scripted run of the command after the failed load adds one more box, and its caption
    // differs from the caption of the load box.
    CCommandVelmora command;
    command.Execute(host, false);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].caption, "Telmora");
}

TEST(PlugInObjects, ScriptedAndInteractiveRuns)
{
    rechost::CRecordingHost host(1);
    // English is forced so the printed sentence can be compared literally. The provider is reset
    // at the end so that later tests see the default language again.
    Platform::setLanguageProvider([] { return Platform::LANG_ENGLISH; });
    {
        // The block ends the command's life before the check below it, which proves that
        // destroying the command while a window is open clears the static tool-window pointer.
        CCommandVelmora command;
        // The second argument false gives a scripted run. It returns 0 and only prints, opens no
        // window, and still leaves view 0 on the OpenGL engine.
        EXPECT_EQ(command.Execute(host, false), 0);
        EXPECT_EQ(host.printedText(), "The \"Velmora\" command is under construction.\n");
        EXPECT_EQ(command.openWindow(), nullptr);
        EXPECT_EQ(host.view(0).viewport.engine, Host::openGLEngine);

        // An interactive run opens the window, registers it as the static tool window and enables
        // its mouse callback.
        command.Execute(host, true);
        CVelmoraDlg *first = command.openWindow();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(CVelmoraDlg::toolWindow(), first);
        EXPECT_TRUE(first->mouseCallback.IsEnabled());
        // A second run activates the open window.
        command.Execute(host, true);
        EXPECT_EQ(command.openWindow(), first);
        EXPECT_EQ(command.activations(), 1);
        // Cancelling the window clears both the command's pointer and the static one, and
        // unregisters the keyboard hook and every mouse callback.
        first->OnCancel();
        EXPECT_EQ(command.openWindow(), nullptr);
        EXPECT_EQ(CVelmoraDlg::toolWindow(), nullptr);
        EXPECT_FALSE(host.keyboardHook);
        EXPECT_TRUE(host.mouseCallbacks.empty());
        // After the close, a third run opens a new window; the end of the block has to dispose of
        // it.
        command.Execute(host, true);
        EXPECT_NE(command.openWindow(), nullptr);
    }
    EXPECT_EQ(CVelmoraDlg::toolWindow(), nullptr);
    Platform::setLanguageProvider(nullptr);
}

TEST(PlugInObjects, IdentifiersAreStable)
{
    CVelmoraPlugIn plugIn;
    CCommandVelmora command;
    // Each identifier is read twice and must compare equal both times; only its first and last
    // bytes are pinned.
    const PlugInUuid p = plugIn.PlugInIdentifier(), c = command.CommandIdentifier();
    EXPECT_EQ(p, plugIn.PlugInIdentifier());
    EXPECT_EQ(c, command.CommandIdentifier());
    EXPECT_EQ(p[0], 0xA4);
    EXPECT_EQ(p[15], 0x48);
    EXPECT_EQ(c[0], 0xe2);
    EXPECT_EQ(c[15], 0x86);
    EXPECT_EQ(command.CommandName(), "Velmora");
    // Eleven characters of date, two spaces and eight of time make 21.
    EXPECT_EQ(plugIn.PlugInBuildText().size(), 21u);  // "Mmm dd yyyy  hh:mm:ss"
}

TEST(AboutBox, VersionAndTheOpenedAddresses)
{
    std::vector<std::vector<std::string>> opened;
    // The opener is replaced by a lambda that records each argument vector and reports success, so
    // no program is started. The previous opener is restored at the end.
    DesktopOpener previous = setDesktopOpener([&](const std::vector<std::string> &a) {
        opened.push_back(a);
        return true;
    });
    CDlgVerod_InfoAbout about;
    about.OnInitDialog();
    EXPECT_EQ(about.version, "Velmora 1.1");
    EXPECT_EQ(about.updateCaption, about.webCaption);
    EXPECT_EQ(about.organisation, "Tarvo GmbH");
    about.email = "a b&c@x";  // no escaping
    // Mail-to and then update each call the opener once, in that order.
    about.onMailTo();
    about.onUpdate();
    ASSERT_EQ(opened.size(), 2u);
    // The second argument joins the mail address and a subject query unchanged.
    EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", "mailto:a b&c@x?subject=Velmora support"}));
    EXPECT_EQ(opened[1][1], about.website);
    setDesktopOpener(previous);
}

TEST(AboutBox, TheButtonOfTheToolWindowShowsItModally)
{
    // The About box runs modally inside window.click. The host answers it from modalClicks in
    // queue order, and the dialog ends on the third click, so one click stays queued.
    rechost::CRecordingHost host(1);
    std::vector<std::string> opened;
    DesktopOpener previous = setDesktopOpener([&](const std::vector<std::string> &a) {
        opened.push_back(a[1]);
        return true;
    });
    {
        CVelmoraDlg window(host);
        window.OnInitDialog();
        host.modalClicks = {6032, 6031, 2, 6030};  // the last comes after Close: never
        window.click(idAbout);
    }
    ASSERT_EQ(host.modalDialogs, std::vector<std::string>{"About Tarvo"});
    EXPECT_EQ(host.modalCaptions[6035], "Velmora 1.1");
    EXPECT_EQ(host.modalCaptions[6032], VerodPlugInUpdateURL());
    EXPECT_EQ(host.modalCaptions[6030], VerodPlugInDeveloperEmail());
    // The first two queued clicks opened the update URL and then the website through the opener.
    EXPECT_EQ(opened, (std::vector<std::string>{VerodPlugInUpdateURL(), VerodPlugInDeveloperWebsite()}));
    EXPECT_EQ(host.modalClicks.size(), 1u);
    setDesktopOpener(previous);
}
